// The real program's hold on its terminal, from outside: signals that end
// it, a resize, and the failure report with its key wait. Each way out
// leaves the terminal modes as they were and the cursor visible.

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/drained_pty.h"
#include "support/pane_checks.h"
#include "support/printer_reads.h"
#include "support/pty_device.h"
#include "support/tmux_session.h"

namespace qv {
namespace {

using test::joined;
using test::TmuxSession;

void expect_terminal_given_back(const TmuxSession& pane)
{
    EXPECT_EQ(pane.display("#{cursor_flag}"), "1");
    EXPECT_FALSE(pane.modes_before().empty());
    EXPECT_EQ(pane.modes_after(), pane.modes_before());
}

class EndingSignal : public ::testing::TestWithParam<int> {};

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignal, ::testing::Values(SIGTERM, SIGHUP),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

TEST_P(EndingSignal, GivesTheTerminalBackAndEndsByTheSignal)
{
    const auto pane = test::start_quorvantelle();
    const auto pid = pane->program_pid();
    ASSERT_TRUE(pid);
    ASSERT_EQ(::kill(*pid, GetParam()), 0);
    EXPECT_EQ(pane->wait_for_exit(), 128 + GetParam());
    expect_terminal_given_back(*pane);
    const auto lines = pane->capture();
    EXPECT_TRUE(test::shows_menu(lines)) << "what was drawn stays\n" << joined(lines);
}

// Ctrl+Break, which a terminal cannot send: at the menu it is no key.
TEST(InterruptSignal, AtTheMenuIsNoKeyAndTheMenuGoesOn)
{
    test::PtyDevice printer;
    const auto pane = test::start_quorvantelle({}, {{"QUORVANTELLE_LPT1", printer.slave_path()}});
    const auto pid = pane->program_pid();
    ASSERT_TRUE(pid);
    ASSERT_EQ(::kill(*pid, SIGINT), 0);
    EXPECT_EQ(pane->wait_for_exit(std::chrono::milliseconds(300)), std::nullopt) << "it goes on";
    const auto lines = pane->capture();
    EXPECT_TRUE(test::shows_menu(lines)) << joined(lines);
    EXPECT_EQ(printer.read_all(std::chrono::milliseconds(50)), "");

    pane->send_keys({"e"});
    EXPECT_EQ(test::read_at_least(printer, 7), "\x1b&l0O\r\n");
}

// User and system processor time of a process so far, in clock ticks.
long processor_ticks(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // After the command name in parentheses: the state, then utime and
    // stime as the 12th and 13th fields.
    const auto name_end = text.rfind(')');
    if (name_end == std::string::npos)
        return -1;
    std::istringstream fields(text.substr(name_end + 1));
    std::string field;
    long utime = 0;
    long stime = 0;
    for (int index = 1; index <= 13 && fields >> field; ++index) {
        if (index == 12)
            utime = std::stol(field);
        if (index == 13)
            stime = std::stol(field);
    }
    return utime + stime;
}

// A busy loop for a key would take about every tick of the wait.
TEST(WaitingForAKey, TakesNoProcessorTime)
{
    const auto pane = test::start_quorvantelle();
    const auto pid = pane->program_pid();
    ASSERT_TRUE(pid);
    const long before = processor_ticks(*pid);
    ASSERT_GE(before, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const long after = processor_ticks(*pid);
    EXPECT_LE(after - before, 3) << "ticks in 300 ms, " << ::sysconf(_SC_CLK_TCK) << " ticks a second";
    EXPECT_TRUE(test::shows_menu(pane->capture())) << "still waiting at the menu";
}

// (A suspend by SIGTSTP gives the terminal back while stopped; the pane's
// process group is orphaned, where the kernel drops SIGTSTP, so that is
// tested on a pseudo-terminal of a unit test instead.)
TEST(StopAndContinue, ContinuedProgramTakesTheTerminalAgainAndRedraws)
{
    const auto pane = test::start_quorvantelle();
    const auto pid = pane->program_pid();
    ASSERT_TRUE(pid);

    ASSERT_EQ(::kill(*pid, SIGSTOP), 0);
    // Meanwhile the terminal is wiped, modes and all (the cursor shows
    // again), and its line discipline is back to cooked, as a shell
    // leaves it.
    pane->send_keys({"-R"});
    ASSERT_EQ(pane->display("#{cursor_flag}"), "1");
    const int tty = ::open(pane->display("#{pane_tty}").c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(tty, 0);
    termios modes{};
    ASSERT_EQ(::tcgetattr(tty, &modes), 0);
    modes.c_lflag |= ICANON | ECHO;
    ASSERT_EQ(::tcsetattr(tty, TCSANOW, &modes), 0);
    ::close(tty);

    ASSERT_EQ(::kill(*pid, SIGCONT), 0);
    const auto [redrawn, lines] = pane->wait_for_screen([](const auto& lines) { return test::shows_menu(lines); });
    EXPECT_TRUE(redrawn) << joined(lines);
    EXPECT_EQ(pane->display("#{cursor_flag}"), "0") << "hidden again";

    // Raw mode again too: a lone Esc arrives without a line end.
    pane->send_keys({"Escape"});
    EXPECT_EQ(pane->wait_for_exit(), 0);
    expect_terminal_given_back(*pane);
}

TEST(Resize, DrawsTheScreenAgain)
{
    const auto pane = test::start_quorvantelle();

    // Smaller: the top-left part, cut at the edges, nothing wrapped.
    pane->resize(60, 20);
    const auto [clipped, small] = pane->wait_for_screen([](const auto& lines) {
        return lines.size() == 20 && lines[0].rfind("╔═════════════════════════Quorvantelle", 0) == 0 &&
               lines[19].rfind("║ F1 = Print Test", 0) == 0;
    });
    EXPECT_TRUE(clipped) << joined(small);

    // Back to full size: the parts the terminal lost are drawn again.
    pane->resize(80, 25);
    const auto [whole, full] = pane->wait_for_screen([](const auto& lines) { return test::shows_menu(lines); });
    EXPECT_TRUE(whole) << joined(full);

    // A terminal wiped behind the program's back gets it all after the
    // next resize.
    pane->send_keys({"-R"});
    pane->resize(81, 25);
    const auto [redrawn, again] = pane->wait_for_screen([](const auto& lines) { return test::shows_menu(lines); });
    EXPECT_TRUE(redrawn) << joined(again);

    pane->send_keys({"Escape"});
    EXPECT_EQ(pane->wait_for_exit(), 0);
}

// TERM=vt100 has no way to hide the cursor: it waits on a blank cell, off
// every character of the menu, and shows where the answer is typed.
TEST(CursorThatCannotBeHidden, StandsOnNoCharacterOfTheMenu)
{
    test::DrainedPty printer;
    const auto pane = test::start_quorvantelle({}, {{"QUORVANTELLE_LPT1", printer.slave_path()}}, "vt100");
    const auto blank_under_cursor = [&] {
        const std::string place = pane->display("#{cursor_x} #{cursor_y}");
        const auto lines = pane->capture_with_colours();
        const std::size_t x = std::stoul(place.substr(0, place.find(' ')));
        const std::size_t y = std::stoul(place.substr(place.find(' ') + 1));
        // Cells past the end of a captured line are blank.
        return y < 25 && (y >= lines.cells.size() || x >= lines.cells[y].size() || lines.cells[y][x].text == " ");
    };
    EXPECT_TRUE(blank_under_cursor()) << pane->display("#{cursor_x} #{cursor_y}");
    pane->send_text("z");
    EXPECT_TRUE(blank_under_cursor()) << pane->display("#{cursor_x} #{cursor_y}");

    pane->send_text("I");
    const auto asked = [](const auto& lines) { return test::shows_text(lines, "Left Margin (Column):"); };
    ASSERT_TRUE(pane->wait_for_screen(asked).first);
    EXPECT_EQ(pane->display("#{cursor_x} #{cursor_y}"), "23 22") << "after the question";
    pane->send_text("5");
    pane->send_keys({"Enter"});
    ASSERT_TRUE(pane->wait_for_screen([&](const auto& lines) { return !asked(lines); }).first);
    EXPECT_TRUE(blank_under_cursor()) << pane->display("#{cursor_x} #{cursor_y}");

    pane->send_keys({"Escape"});
    EXPECT_EQ(pane->wait_for_exit(), 0);
    EXPECT_EQ(pane->display("#{cursor_x} #{cursor_y}"), "0 0") << "back where the cleared screen has it";
}

// Also where the cursor cannot be hidden (vt100) and waits on a blank cell
// of its own choosing: the report still starts where the screen's cursor is.
class FailureReport : public ::testing::TestWithParam<std::string> {};

INSTANTIATE_TEST_SUITE_P(Terminals, FailureReport, ::testing::Values("tmux-256color", "vt100"),
                         [](const auto& info) { return info.param == "vt100" ? "Vt100" : "Tmux256Colour"; });

TEST_P(FailureReport, ShowsBelowTheMenuAndWaitsForAKey)
{
    const auto pane = test::start_quorvantelle({}, {{"QUORVANTELLE_LPT1", "/dev/full"}}, GetParam());
    pane->send_keys({"E"});
    const std::string report = "Out of paper in module QUORVANT at address 1000:02B6";
    const auto [shown, lines] = pane->wait_for_screen([&](const auto& lines) {
        return !lines.empty() && test::trimmed(lines.back()) == "Hit any key to return to system";
    });
    ASSERT_TRUE(shown) << joined(lines);
    ASSERT_EQ(lines.size(), 25u);
    // The report scrolled the menu up: its last row, the report, an
    // empty line, the question.
    EXPECT_EQ(test::trimmed(lines[21]), test::expected_menu_rows().back()) << joined(lines);
    EXPECT_EQ(test::trimmed(lines[22]), report);
    EXPECT_EQ(test::trimmed(lines[23]), "");
    for (std::size_t line = 0; line < 21; ++line)
        EXPECT_EQ(test::trimmed(lines[line]), test::expected_menu_rows()[line + 2]);
    // Keys typed during the short pause before the wait are thrown away.
    EXPECT_EQ(pane->wait_for_exit(std::chrono::milliseconds(700)), std::nullopt) << "it waits for a key";

    pane->send_keys({"x"});
    EXPECT_EQ(pane->wait_for_exit(), 27);
    expect_terminal_given_back(*pane);
}

}  // namespace
}  // namespace qv
