// Checks on what a tmux pane shows: its lines as one text for failure
// messages, a text anywhere on it, and the colours of a whole line.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "support/tmux_session.h"

namespace qv::test {

// The lines, each followed by a line feed.
std::string joined(const std::vector<std::string>& lines);

// Whether any line holds the text.
bool shows_text(const std::vector<std::string>& lines, const std::string& text);

// Whether blank cells are checked too. A terminal with background colour
// erase clears runs of blanks in colour; tmux paints them so but keeps no
// cell for them that capture-pane could show.
enum class Blanks { Checked, Skipped };

// Every one of the 80 cells of the line in the colours, or the first one
// that is not.
::testing::AssertionResult line_in(const PaneScreen& screen, std::size_t line, int foreground, int background,
                                   Blanks blanks = Blanks::Checked);

}  // namespace qv::test
