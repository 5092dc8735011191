// The menu as a UTF-8 terminal shows it, for checking a painted screen or
// a captured pane against it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace qv::test {

// The 24 menu rows in UTF-8, as a UTF-8 terminal shows them.
const std::vector<std::string>& expected_menu_rows();

// Trailing blanks removed: a captured line as it compares with a row.
std::string trimmed(const std::string& line);

// Whether lines first to first + 23 are the menu.
bool shows_menu(const std::vector<std::string>& lines, std::size_t first = 0);

}  // namespace qv::test
