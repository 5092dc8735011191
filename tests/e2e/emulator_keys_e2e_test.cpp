// Keys from real terminal emulators: st, xterm (as xterm and as
// xterm-256color, with its default Alt), urxvt, mlterm, and tmux inside st, each on
// a virtual X server of the test's own and typed on with real key events.
// The printer is a pseudo-terminal: its bytes after each key show whether
// the key reached its PC key code, at the menu and in the line editor.
// Once the program has ended, the terminal's keys are what they were
// before it. Skipped where Xvfb, xdotool or the emulator is not installed.
//
// QUORVANTELLE_EMULATOR_KEYS=all runs every key the menu shows a command
// for (F1-F10 with Shift, Ctrl and Alt, the cursor keys, Alt with letters
// and digits) instead of the few that catch what terminals get wrong.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "support/expected_commands.h"
#include "support/printer_reads.h"
#include "support/process.h"
#include "support/pty_device.h"
#include "support/safe_ports.h"
#include "support/virtual_x.h"

namespace qv {
namespace {

using namespace std::chrono_literals;
using test::Emulator;

const std::string kLineEnd = "\r\n";

// Keys by xdotool name, and what the printer must then receive.
struct Step {
    std::vector<std::string> keys;
    std::string printed;
};

Step fixed(std::vector<std::string> keys, const std::string& menu_key)
{
    return {std::move(keys), test::fixed_command(menu_key, kLineEnd)};
}

Step answered(std::vector<std::string> keys, const std::string& command)
{
    return {std::move(keys), command + kLineEnd};
}

// What st, xterm's default Alt and a decoder that took CSI P for F1 got
// wrong, at the menu and in the editor, and a few keys every terminal must
// get right.
std::vector<Step> lean_steps()
{
    return {
        fixed({"Delete"}, "S"),
        answered({"Insert", "1", "0", "Return"}, "\x1B&l10X"),
        fixed({"ctrl+End"}, "U"),
        {{"F1"}, test::test_print(kLineEnd)},
        answered({"alt+n", "1", "2", "Return"}, "\x1B(8U\x1B(s1p12v0s0b4101T\x1B&l9C"),
        fixed({"alt+2"}, "Y"),
        fixed({"Home"}, "G"),
        fixed({"ctrl+Left"}, "S"),
        answered({"alt+F1", "l"}, "\x1B&l1S"),
        // In the line editor: Home then Delete; Insert; Home then Ctrl+End.
        answered({"i", "1", "2", "3", "Home", "Delete", "Return"}, "\x1B&a23L"),
        answered({"i", "1", "2", "Left", "Insert", "9", "Return"}, "\x1B&a192L"),
        answered({"i", "4", "5", "Home", "ctrl+End", "7", "Return"}, "\x1B&a7L"),
    };
}

struct Quirks {
    bool shift_f1_is_f11 = false;  // rxvt sends F11's bytes for Shift+F1, F12's for Shift+F2
    bool no_ctrl_home = false;     // st sends Home's bytes for Ctrl+Home
    bool takes_f1_to_f6 = false;   // mlterm keeps Shift+F1-F6 and Ctrl+F1-F4 for itself
};

// Every key the menu has a command for, as the key model maps it.
std::vector<Step> all_steps(const Quirks& quirks)
{
    std::vector<Step> steps = lean_steps();
    const auto add = [&](const std::string& key, const std::string& menu_key) {
        steps.push_back(fixed({key}, menu_key));
    };
    add("F7", "A"), add("F8", "B"), add("F9", "C"), add("F10", "D");
    for (int n = 1; n <= 6 && !quirks.takes_f1_to_f6; ++n)
        if (!quirks.shift_f1_is_f11 || n > 2)
            add("shift+F" + std::to_string(n), std::string(1, static_cast<char>('T' + n - 1)));
    for (int n = quirks.takes_f1_to_f6 ? 5 : 4; n <= 10; ++n)
        add("ctrl+F" + std::to_string(n), std::string(1, static_cast<char>('A' + n - 4)));
    steps.push_back(answered({"alt+F1", "s"}, "\x1B&l2S"));
    for (int n = 2; n <= 10; ++n) {
        if (n == 2 || n == 3 || n == 4 || n == 5)
            continue;  // they ask: taken below
        add("alt+F" + std::to_string(n), std::string(1, static_cast<char>('H' + n - 1)));
    }
    steps.push_back(answered({"alt+F2", "7", "Return"}, "\x1B&a7L"));
    steps.push_back(answered({"alt+F3", "7", "Return"}, "\x1B&a7M"));
    steps.push_back(answered({"alt+F4", "7", "Return"}, "\x1B&l7E"));
    steps.push_back(answered({"alt+F5", "7", "Return"}, "\x1B&l7P"));
    steps.push_back(answered({"Up", "l"}, "\x1B&l1S"));
    steps.push_back(answered({"Prior", "8", "Return"}, "\x1B&a8L"));
    steps.push_back(answered({"Left", "8", "Return"}, "\x1B&l8E"));
    add("Right", "M"), add("End", "O"), add("Down", "P"), add("Next", "Q");
    add("ctrl+Right", "T"), add("ctrl+Next", "V");
    if (!quirks.no_ctrl_home)
        add("ctrl+Home", "W");
    add("alt+1", "X");
    steps.push_back(answered({"alt+m", "1", "0", "Return"}, "\x1B(8U\x1B(s1p10v0s3b4101T\x1B&l7C"));
    // In the editor: End, Ctrl+Right and Ctrl+Left, Right, Backspace.
    steps.push_back(answered({"i", "1", "2", "Home", "End", "3", "Return"}, "\x1B&a123L"));
    steps.push_back(answered({"i", "1", "2", "ctrl+Left", "9", "Return"}, "\x1B&a92L"));
    steps.push_back(answered({"i", "1", "2", "Home", "Right", "BackSpace", "Return"}, "\x1B&a2L"));
    return steps;
}

struct Case {
    const char* name;
    Emulator emulator;
    // What the terminal sends for Up, Delete and Alt+N once it is given
    // back: normal cursor and keypad modes, and Alt as it was.
    std::string given_back;
    bool in_tmux = false;
    Quirks quirks = {};
};

std::ostream& operator<<(std::ostream& out, const Case& c) { return out << c.name; }

const Emulator kSt{"st", "st", {"-g", "80x25"}, "-t", "-e"};
const Emulator kXterm{"xterm", "xterm", {"-geometry", "80x25", "-tn", "xterm"}, "-T", "-e"};
const Emulator kXterm256{"xterm-256color", "xterm", {"-geometry", "80x25", "-tn", "xterm-256color"}, "-T", "-e"};
const Emulator kUrxvt{"urxvt", "urxvt", {"-geometry", "80x25"}, "-title", "-e"};
const Emulator kMlterm{"mlterm", "mlterm", {"-g", "80x25"}, "-T", "-e"};

const Case kCases[] = {
    {"St", kSt, "\x1B[A\x1B[P\x1Bn", false, {.no_ctrl_home = true}},
    // xterm's default Alt: the letter with bit 7 set, as UTF-8.
    {"Xterm", kXterm, "\x1B[A\x1B[3~\xC3\xAE"},
    {"Xterm256Color", kXterm256, "\x1B[A\x1B[3~\xC3\xAE"},
    {"Urxvt", kUrxvt, "\x1B[A\x1B[3~\x1Bn", false, {.shift_f1_is_f11 = true}},
    // mlterm's default Alt is xterm's.
    {"Mlterm", kMlterm, "\x1B[A\x1B[3~\xC3\xAE", false, {.takes_f1_to_f6 = true}},
    {"TmuxInSt", kSt, "\x1B[A\x1B[3~\x1Bn", true, {.no_ctrl_home = true}},
};

class EmulatorKeys : public ::testing::TestWithParam<Case> {};

INSTANTIATE_TEST_SUITE_P(Emulators, EmulatorKeys, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The tmux server outlives the emulator's window (it keeps the pane where
// the terminal's keys are recorded): it is ended with the case.
struct EndsTmuxServer {
    std::string socket;
    ~EndsTmuxServer()
    {
        if (socket.empty())
            return;
        test::ProcessRun end;
        end.arguments = {"-S", socket, "kill-server"};
        end.time_limit = 5s;
        test::run_process("/usr/bin/tmux", end);
    }
};

TEST_P(EmulatorKeys, ReachTheirPcKeyCodes)
{
    const Case& c = GetParam();
    for (const char* program : {"Xvfb", "xdotool", c.emulator.program})
        if (!test::installed(program))
            GTEST_SKIP() << program << " is not installed";
    if (c.in_tmux && !test::installed("tmux"))
        GTEST_SKIP() << "tmux is not installed";

    const test::VirtualX x;
    test::PtyDevice printer;
    const test::TempDirectory tmux_home("quorvantelle-emulator-tmux");
    const EndsTmuxServer tmux_server{c.in_tmux ? tmux_home.path() + "/socket" : ""};
    std::vector<std::string> command;
    if (c.in_tmux)
        command = {"tmux", "-S", tmux_home.path() + "/socket", "-f", "/dev/null", "new-session"};
    command.push_back(QUORVANTELLE_BINARY);
    const auto environment =
        test::with_safe_ports({{"QUORVANTELLE_LPT1", printer.slave_path()}, {"LANG", "C.UTF-8"}, {"LC_ALL", ""}});
    test::EmulatorWindow window(x, c.emulator, command, environment);

    const bool all = std::getenv("QUORVANTELLE_EMULATOR_KEYS") != nullptr &&
                     std::string(std::getenv("QUORVANTELLE_EMULATOR_KEYS")) == "all";
    for (const Step& step : all ? all_steps(c.quirks) : lean_steps()) {
        std::string keys;
        for (const std::string& key : step.keys)
            keys += key + " ";
        SCOPED_TRACE(keys);
        window.press(step.keys);
        EXPECT_EQ(test::visible(test::read_at_least(printer, step.printed.size(), 2s)), test::visible(step.printed));
    }

    window.press({"Escape"});
    EXPECT_EQ(window.wait_for_exit(), 0);
    EXPECT_EQ(test::visible(window.sent_after_exit({"Up", "Delete", "alt+n"}, c.given_back.size())),
              test::visible(c.given_back))
        << "the terminal's keys as they were before the program";
}

}  // namespace
}  // namespace qv
