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

// Text made by escaped_printer_text (and words of the program's own around
// it) for a terminal whose locale is UTF-8: the escapes that together spell
// valid UTF-8 of printable characters are given back as those characters.
// C0 and C1 controls (also as UTF-8), invalid and cut-off sequences stay
// escaped, and so does every backslash.
std::string utf8_shown(std::string_view escaped);

}  // namespace qv
