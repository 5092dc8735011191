// The line under the menu box where every question is asked: row 23, past
// the box's left edge. The menu loop blanks it again after each key.
#pragma once

#include "screen/console.h"

namespace qv {

inline constexpr int kPromptRow = 23;
inline constexpr int kPromptColumn = 3;

inline void move_to_prompt_line(Console& console) { console.move_cursor(kPromptRow, kPromptColumn); }

}  // namespace qv
