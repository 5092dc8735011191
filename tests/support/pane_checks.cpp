#include "support/pane_checks.h"

#include <algorithm>

namespace qv::test {

std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

bool shows_text(const std::vector<std::string>& lines, const std::string& text)
{
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

::testing::AssertionResult line_in(const PaneScreen& screen, std::size_t line, int foreground, int background,
                                   Blanks blanks)
{
    if (line >= screen.cells.size() || (blanks == Blanks::Checked && screen.cells[line].size() < 80))
        return ::testing::AssertionFailure() << "line " << line + 1 << " has fewer than 80 cells";
    for (std::size_t column = 0; column < std::min<std::size_t>(80, screen.cells[line].size()); ++column) {
        const PaneCell& cell = screen.cells[line][column];
        if (blanks == Blanks::Skipped && cell.text == " ")
            continue;
        if (cell.foreground != foreground || cell.background != background)
            return ::testing::AssertionFailure()
                   << "line " << line + 1 << " column " << column + 1 << " is " << cell.foreground << " on "
                   << cell.background;
    }
    return ::testing::AssertionSuccess();
}

}  // namespace qv::test
