// Typing one answer of up to 255 characters at the cursor.
#pragma once

#include <string>

#include "screen/console.h"

namespace qv {

inline constexpr std::size_t kMaxLineLength = 255;

// Ctrl+C or Ctrl+Break inside the editor: "*Break*" has been written and
// the program ends with the screen as it is.
struct BreakRequested {};

// Lets the user type and edit one line at the cursor and returns it when
// Enter is pressed; the cursor is left where it stood then. Throws
// BreakRequested, and FatalError "Input past end of file" when redirected
// input ends before the line is complete.
std::string edit_line(Console& console);

}  // namespace qv
