// The real program on a terminal: tmux at 80 by 25 in a UTF-8 locale, with
// TERM=tmux-256color unless a test names another. The menu character for
// character and colour for colour, extended keys acting as menu keys, and
// Esc giving the terminal back as it was.

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/pane_checks.h"
#include "support/printer_reads.h"
#include "support/pty_device.h"
#include "support/tmux_session.h"

namespace qv {
namespace {

using test::Blanks;
using test::joined;
using test::line_in;
using test::PaneScreen;
using test::TmuxSession;

constexpr int kYellow = 11;  // bright ANSI 3
constexpr int kBlue = 4;
constexpr int kGrey = 7;
constexpr int kBlack = 0;

class MenuOnEachTerm : public ::testing::TestWithParam<const char*> {
protected:
    // xterm-256color has bce, so blanks are erased rather than written.
    Blanks blanks() const { return std::string(GetParam()).starts_with("xterm") ? Blanks::Skipped : Blanks::Checked; }
};

INSTANTIATE_TEST_SUITE_P(Term, MenuOnEachTerm, ::testing::Values("tmux-256color", "screen-256color", "xterm-256color"),
                         [](const auto& info) {
                             const std::string term = info.param;
                             return term.substr(0, term.find('-'));
                         });

TEST_P(MenuOnEachTerm, RowsAreTheMenuYellowOnBlueAboveAGreyRow)
{
    const auto pane = test::start_quorvantelle({}, {}, GetParam());
    const std::vector<std::string> lines = pane->capture();
    ASSERT_EQ(lines.size(), 25u);
    for (std::size_t row = 0; row < 24; ++row)
        EXPECT_EQ(lines[row], test::expected_menu_rows()[row]) << "row " << row + 1;
    EXPECT_EQ(test::trimmed(lines[24]), "");

    const PaneScreen screen = pane->capture_with_colours();
    for (std::size_t row = 0; row < 24; ++row)
        EXPECT_TRUE(line_in(screen, row, kYellow, kBlue, blanks()));
    if (blanks() == Blanks::Checked) {
        EXPECT_TRUE(line_in(screen, 24, kGrey, kBlack));
    }
    EXPECT_EQ(pane->display("#{cursor_flag}"), "0") << "hidden while the program runs";
}

TEST(MenuOnTerminal, MonochromeIsGreyOnBlackEverywhere)
{
    const auto pane = test::start_quorvantelle({"m"});
    const PaneScreen screen = pane->capture_with_colours();
    for (std::size_t row = 0; row < 25; ++row)
        EXPECT_TRUE(line_in(screen, row, kGrey, kBlack));
}

// Ctrl+C, Ctrl+Z, Ctrl+S and Ctrl+Q have to reach the program as keys:
// the line discipline must neither act on them nor wait for a line.
TEST(MenuOnTerminal, KeyboardIsRawWhileTheMenuIsUp)
{
    const auto pane = test::start_quorvantelle();
    const int tty = ::open(pane->display("#{pane_tty}").c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(tty, 0);
    termios modes{};
    const int got = ::tcgetattr(tty, &modes);
    ::close(tty);
    ASSERT_EQ(got, 0);
    EXPECT_EQ(modes.c_lflag & (ISIG | ICANON | ECHO | IEXTEN), 0u) << "no signal, line, echo or extended characters";
    EXPECT_EQ(modes.c_iflag & (IXON | IXOFF | ICRNL), 0u) << "no flow control, carriage return kept";
}

TEST(MenuOnTerminal, ExtendedKeysActAsTheirMenuKeys)
{
    test::PtyDevice printer;
    const auto pane = test::start_quorvantelle({}, {{"QUORVANTELLE_LPT1", printer.slave_path()}});
    pane->send_keys({"F7"});  // scan code 65, "A": reset
    EXPECT_EQ(test::read_at_least(printer, 4), "\x1b" "E\r\n");
    pane->send_keys({"Home"});  // scan code 71, "G": simplex
    EXPECT_EQ(test::read_at_least(printer, 7), "\x1b" "&l0S\r\n");
    // Nothing, and nothing stops, suspends or pauses the program.
    pane->send_keys({"C-c", "C-z", "C-\\", "C-q", "C-s", "Enter"});
    EXPECT_EQ(printer.read_all(std::chrono::milliseconds(300)), "");
    EXPECT_TRUE(test::shows_menu(pane->capture()));
    pane->send_keys({"e"});
    // Whatever the keys before had sent would come first.
    EXPECT_EQ(test::read_at_least(printer, 7), "\x1b&l0O\r\n");
}

// terminology sends Alt+F1 as CSI O 3 P: the whole string is the key (the
// binding prompt), and nothing of it is typed into the menu.
TEST(MenuOnTerminal, TerminologysAltF1IsOneKey)
{
    test::PtyDevice printer;
    const auto pane = test::start_quorvantelle({}, {{"QUORVANTELLE_LPT1", printer.slave_path()}});
    pane->send_text("\x1B[O3P");
    const auto [asked, lines] = pane->wait_for_screen(
        [](const auto& shown) { return shown[22].find("(L)ong or (Short) Edge Binding?") != std::string::npos; });
    EXPECT_TRUE(asked) << joined(lines);
    pane->send_text("l");
    EXPECT_EQ(test::read_at_least(printer, 7), "\x1b&l1S\r\n");
    EXPECT_EQ(printer.read_all(std::chrono::milliseconds(200)), "");
    EXPECT_TRUE(test::shows_menu(pane->capture()));
}

TEST(MenuOnTerminal, WithoutUtf8TheFrameIsDrawnInLineDrawingCharacters)
{
    test::PaneRun run;
    run.program = QUORVANTELLE_BINARY;
    run.environment = {{"LANG", "C"}, {"LC_ALL", "C"}};
    TmuxSession pane(run);
    // tmux shows line-drawing characters by their VT100 letters.
    const std::string top = "l" + std::string(25, 'q') + "Quorvantelle     Version 1.0" + std::string(25, 'q') + "k";
    const auto [drawn, lines] = pane.wait_for_screen([&](const auto& lines) { return !lines.empty() && lines[0] == top; });
    ASSERT_TRUE(drawn) << joined(lines);
    EXPECT_EQ(lines[21], "t" + std::string(35, 'q') + "w" + std::string(9, 'q') + "v" + std::string(32, 'q') + "u");
    EXPECT_EQ(lines[3], "x B. Enter PCL Mode    D. Initialize HP-GL/2  x S. Medium                12cpi x");
    const PaneScreen screen = pane.capture_with_colours();
    EXPECT_TRUE(line_in(screen, 0, kYellow, kBlue));
}

TEST(MenuOnTerminal, EscapeLeavesAClearedScreenAndTheTerminalAsItWas)
{
    const auto pane = test::start_quorvantelle();
    pane->send_keys({"Escape"});
    ASSERT_EQ(pane->wait_for_exit(), 0);

    const std::vector<std::string> lines = pane->capture();
    for (const std::string& line : lines)
        EXPECT_EQ(test::trimmed(line), "") << joined(lines);
    const PaneScreen screen = pane->capture_with_colours();
    for (std::size_t row = 0; row < 25; ++row)
        EXPECT_TRUE(line_in(screen, row, kGrey, kBlack));
    EXPECT_EQ(pane->display("#{cursor_x} #{cursor_y}"), "0 0");
    EXPECT_EQ(pane->display("#{cursor_flag}"), "1");
    EXPECT_FALSE(pane->modes_before().empty());
    EXPECT_EQ(pane->modes_after(), pane->modes_before());
}

}  // namespace
}  // namespace qv
