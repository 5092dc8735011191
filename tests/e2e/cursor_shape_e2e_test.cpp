// The cursor's shape across a run of the real program, in which a prompt
// shows the cursor as an underline and, inserting, as a half block: in
// xterm on a virtual X server of the test's own, the shape is read back
// with DECRQSS before and after the program and is the same; under tmux,
// which never names its shape, the program never sets one. Skipped where
// Xvfb, xdotool, xterm or tmux is not installed.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/expected_commands.h"
#include "support/printer_reads.h"
#include "support/process.h"
#include "support/pty_device.h"
#include "support/safe_ports.h"
#include "support/tmux_session.h"
#include "support/virtual_x.h"

namespace qv {
namespace {

using namespace std::chrono_literals;

// Left margin 12, the 2 typed in insert mode.
const std::vector<std::string> kPromptKeys{"i", "1", "Insert", "2", "Return"};
const std::string kPromptCommand = "\x1B&a12L\r\n";

// xterm's answer to DECRQSS for DECSCUSR.
std::string shape_answer(int shape) { return "\x1BP1$r" + std::to_string(shape) + " q\x1B\\"; }

// Whether the bytes hold a DECSCUSR, CSI Ps SP q.
bool sets_cursor_shape(const std::string& bytes)
{
    for (std::size_t at = bytes.find("\x1B["); at != std::string::npos; at = bytes.find("\x1B[", at + 1)) {
        const std::size_t end = bytes.find_first_not_of("0123456789", at + 2);
        if (end != std::string::npos && bytes.compare(end, 2, " q") == 0)
            return true;
    }
    return false;
}

// The shell asks the terminal for its cursor shape; the answer goes to
// the file named, or to the record of what the terminal sent afterwards.
constexpr std::string_view kAskShape = R"(printf '\033P$q q\033\\')";

class XtermCursorShape : public ::testing::TestWithParam<int> {};

INSTANTIATE_TEST_SUITE_P(Shapes, XtermCursorShape, ::testing::Values(1, 3, 4, 6),
                         [](const auto& info) { return "Decscusr" + std::to_string(info.param); });

TEST_P(XtermCursorShape, IsTheSameAfterTheProgramAsBefore)
{
    for (const char* program : {"Xvfb", "xdotool", "xterm"})
        if (!test::installed(program))
            GTEST_SKIP() << program << " is not installed";
    const int shape = GetParam();
    const test::VirtualX x;
    test::PtyDevice printer;
    const test::Emulator xterm{"xterm-256color", "xterm", {"-geometry", "80x25", "-tn", "xterm-256color"}, "-T", "-e"};
    // The user's own shape, then the shape as xterm names it.
    const std::string before = "saved=$(stty -g); stty raw -echo; printf '\\033[" + std::to_string(shape) +
                               " q'; " + std::string(kAskShape) +
                               "; timeout --foreground 5 head -c 10 > \"$dir/before\"; stty \"$saved\"";
    test::EmulatorWindow window(
        x, xterm, {QUORVANTELLE_BINARY},
        test::with_safe_ports({{"QUORVANTELLE_LPT1", printer.slave_path()}, {"LANG", "C.UTF-8"}, {"LC_ALL", ""}}),
        before, std::string(kAskShape));
    ASSERT_EQ(test::visible(test::read_file(window.file("before"))), test::visible(shape_answer(shape)))
        << "xterm named the shape it was given";

    window.press(kPromptKeys);
    EXPECT_EQ(test::visible(test::read_at_least(printer, kPromptCommand.size(), 5s)), test::visible(kPromptCommand));
    window.press({"Escape"});
    EXPECT_EQ(window.wait_for_exit(), 0);
    EXPECT_EQ(test::visible(window.recorded_after_exit(shape_answer(shape).size())),
              test::visible(shape_answer(shape)))
        << "the shape from before the program";
}

TEST(TmuxCursorShape, IsNeverSetWhereTheTerminalCannotNameIt)
{
    if (!test::installed("tmux"))
        GTEST_SKIP() << "tmux is not installed";
    test::PtyDevice printer;
    const auto pane = test::start_quorvantelle({}, {{"QUORVANTELLE_LPT1", printer.slave_path()}});
    pane->record_output();
    // One key at a time, each once the last has shown: the editor shows
    // its cursor only while no key is waiting.
    const auto prompt_shows = [&](const std::string& text) {
        return pane->wait_for_screen([&](const auto& lines) { return lines[22].find(text) != std::string::npos; })
            .first;
    };
    pane->send_keys({"i"});
    ASSERT_TRUE(prompt_shows("Left Margin (Column):"));
    pane->send_keys({"1"});
    ASSERT_TRUE(prompt_shows("Left Margin (Column):1"));
    pane->send_keys({"IC"});
    pane->send_keys({"2"});
    ASSERT_TRUE(prompt_shows("Left Margin (Column):12"));
    pane->send_keys({"Enter"});
    EXPECT_EQ(test::visible(test::read_at_least(printer, kPromptCommand.size(), 5s)), test::visible(kPromptCommand));
    pane->send_keys({"Escape"});
    EXPECT_EQ(pane->wait_for_exit(), 0);
    // The last of the program's bytes: Alt given back as it was.
    const std::string last = "\x1B[?1036r";
    std::string output = pane->recorded_output();
    for (int tries = 0; tries < 100 && output.find(last) == std::string::npos; ++tries) {
        std::this_thread::sleep_for(20ms);
        output = pane->recorded_output();
    }
    ASSERT_NE(output.find(last), std::string::npos) << test::visible(output);
    EXPECT_NE(output.find("\x1B[?25h"), std::string::npos) << "the prompt showed the cursor";
    EXPECT_FALSE(sets_cursor_shape(output)) << test::visible(output);
}

}  // namespace
}  // namespace qv
