// Text that a printer or a spooler sent, made safe to show: it may hold
// control characters and escape sequences that a terminal would obey.
#pragma once

#include <string>
#include <string_view>

namespace qv {

// Printable ASCII as it is; a backslash as "\\"; every other byte (control
// characters, DEL, and bytes of 128 and up, which a terminal may take for
// C1 controls) as "\xNN". At most `limit` bytes of the text are looked at,
// and a longer text ends in "...".
std::string escaped_printer_text(std::string_view text, std::size_t limit);

}  // namespace qv
