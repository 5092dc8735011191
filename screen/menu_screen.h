// The one menu screen: a double-lined box of 24 rows that names every key.
#pragma once

#include <array>
#include <string>

#include "screen/colours.h"
#include "screen/console.h"

namespace qv {

// The 24 rows, 80 code page 437 bytes each.
const std::array<std::string, 24>& menu_rows();

// Clears the screen in the colours in force, then writes the rows in the
// menu colours; row 25 keeps the clear's colours and nothing scrolls.
void paint_menu(Console& console, ColourPair colours);

}  // namespace qv
