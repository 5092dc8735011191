// The real program on a pseudo-terminal of its own, every byte it sends
// the terminal read raw: at start it asks for keypad-transmit mode and for
// Alt as an ESC prefix, every way out gives both back (in the opposite
// order), and a key that changes nothing on the screen sends nothing.

#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <string_view>

#include "support/drained_pty.h"
#include "support/terminal_program.h"

namespace qv {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view kMetaOn = "\033[?1036s\033[?1036h";  // saved, then set
constexpr std::string_view kMetaBack = "\033[?1036r";             // restored

// Escapes shown, for failure messages.
std::string visible(std::string_view bytes)
{
    std::string text;
    for (const char c : bytes)
        text += c == '\033' ? std::string("\\E") : std::string(1, c);
    return text;
}

struct Terminal {
    const char* term;
    std::string_view keypad_on;   // terminfo's smkx
    std::string_view keypad_off;  // and rmkx
};

constexpr Terminal kXterm{"xterm-256color", "\033[?1h\033=", "\033[?1l\033>"};
constexpr Terminal kSt{"st-256color", "\033[?1h\033=", "\033[?1l\033>"};
constexpr Terminal kRxvt{"rxvt-unicode-256color", "\033=", "\033>"};

enum class Way { Esc, Sigterm, Sighup, FailureReport, BreakInAnAnswer };

struct WayOut {
    const char* name;
    Terminal terminal;
    Way way;
    int status;
};

std::ostream& operator<<(std::ostream& out, const WayOut& way) { return out << way.name; }

const WayOut kWaysOut[] = {
    {"EscOnXterm", kXterm, Way::Esc, 0},
    {"EscOnSt", kSt, Way::Esc, 0},
    {"EscOnRxvt", kRxvt, Way::Esc, 0},
    {"Sigterm", kXterm, Way::Sigterm, 128 + SIGTERM},
    {"Sighup", kRxvt, Way::Sighup, 128 + SIGHUP},
    {"FailureReport", kSt, Way::FailureReport, 27},
    {"CtrlCInsideAnAnswer", kXterm, Way::BreakInAnAnswer, 0},
};

class KeyModes : public ::testing::TestWithParam<WayOut> {};

INSTANTIATE_TEST_SUITE_P(EveryWay, KeyModes, ::testing::ValuesIn(kWaysOut),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(KeyModes, AreSetAtStartAndGivenBackOnTheWayOut)
{
    const WayOut& way = GetParam();
    test::DrainedPty printer;
    test::TerminalRun run;
    run.term = way.terminal.term;
    run.environment = {{"QUORVANTELLE_LPT1", way.way == Way::FailureReport ? "/dev/full" : printer.slave_path()}};
    test::TerminalProgram program(run);

    const std::string start = program.output_until("Set-up utility");
    const auto keypad_on = start.find(way.terminal.keypad_on);
    const auto meta_on = start.find(kMetaOn);
    ASSERT_NE(keypad_on, std::string::npos) << visible(start);
    ASSERT_NE(meta_on, std::string::npos) << visible(start);
    EXPECT_EQ(start.find(kMetaBack), std::string::npos) << visible(start);

    switch (way.way) {
    case Way::Esc:
        program.type("\033");
        break;
    case Way::Sigterm:
        ASSERT_EQ(::kill(program.pid(), SIGTERM), 0);
        break;
    case Way::Sighup:
        ASSERT_EQ(::kill(program.pid(), SIGHUP), 0);
        break;
    case Way::FailureReport:
        program.type("E");
        ASSERT_NE(program.output_until("Hit any key").find("Out of paper"), std::string::npos);
        // Keys typed in the short pause before the wait are thrown away.
        for (int press = 0; press < 20 && !program.wait_for_exit(250ms); ++press)
            program.type("x");
        break;
    case Way::BreakInAnAnswer:
        program.type("K12");
        program.output_until("12");
        program.type("\003");
        break;
    }
    const auto status = program.wait_for_exit();
    ASSERT_TRUE(status) << "still running";
    EXPECT_EQ(*status, way.status);

    const std::string end = program.output(50ms);
    const auto meta_back = end.find(kMetaBack);
    const auto keypad_off = end.find(way.terminal.keypad_off);
    ASSERT_NE(meta_back, std::string::npos) << visible(end);
    ASSERT_NE(keypad_off, std::string::npos) << visible(end);
    EXPECT_LT(meta_back, keypad_off) << "undone in the opposite order: " << visible(end);
    EXPECT_EQ(end.find(kMetaOn), std::string::npos) << visible(end);
}

// A stop gives both settings back and the continue takes them again, in
// that order. (The program leads a session of its own, whose orphaned
// process group the kernel does not stop for SIGTSTP: the handler gives
// the terminal back and goes straight on as after a continue.)
TEST(KeyModes, AreGivenBackForAStopAndTakenAgainAfter)
{
    test::TerminalRun run;
    run.term = kXterm.term;
    test::TerminalProgram program(run);
    program.output_until("Set-up utility");
    program.output();

    ASSERT_EQ(::kill(program.pid(), SIGTSTP), 0);
    const std::string bytes = program.output_until(kMetaOn);
    const auto back = bytes.find(kMetaBack);
    const auto keypad_off = bytes.find(kXterm.keypad_off);
    const auto keypad_on = bytes.find(kXterm.keypad_on, keypad_off == std::string::npos ? 0 : keypad_off);
    const auto again = bytes.find(kMetaOn);
    ASSERT_NE(back, std::string::npos) << visible(bytes);
    ASSERT_NE(keypad_off, std::string::npos) << visible(bytes);
    ASSERT_NE(keypad_on, std::string::npos) << visible(bytes);
    ASSERT_NE(again, std::string::npos) << visible(bytes);
    EXPECT_LT(back, keypad_off) << visible(bytes);
    EXPECT_LT(keypad_off, keypad_on) << visible(bytes);
    EXPECT_LT(keypad_on, again) << visible(bytes);

    program.type("\033");
    EXPECT_EQ(program.wait_for_exit(), 0);
}

// Terminals whose terminfo has no keypad-transmit mode still get Alt as
// an ESC prefix, and nothing else is asked of them.
TEST(KeyModes, WithoutKeypadTransmitOnlyTheAltSetting)
{
    test::TerminalRun run;
    run.term = "ansi";
    test::TerminalProgram program(run);
    const std::string start = program.output_until("Set-up utility");
    EXPECT_NE(start.find(kMetaOn), std::string::npos) << visible(start);
    EXPECT_EQ(start.find("\033="), std::string::npos) << visible(start);
    program.type("\033");
    ASSERT_EQ(program.wait_for_exit(), 0);
    EXPECT_NE(program.output(50ms).find(kMetaBack), std::string::npos);
}

// A key with no meaning, and one whose command goes to the printer, leave
// the screen as it was: not one byte goes to the terminal for them, the
// first such key included.
TEST(KeysThatChangeNothing, SendNothingToTheTerminal)
{
    test::DrainedPty printer;
    test::TerminalRun run;
    run.environment = {{"QUORVANTELLE_LPT1", printer.slave_path()}};
    test::TerminalProgram program(run);
    program.output_until("Set-up utility");
    program.output();

    for (const char* key : {"z", "A", "9", "\r", "z", "\033[1;5A"}) {
        SCOPED_TRACE(visible(key));
        program.type(key);
        EXPECT_EQ(visible(program.output()), "");
    }
    // The printer had the reset command: the key was taken.
    EXPECT_GT(printer.received(), 0u);
    program.type("\033");
    EXPECT_EQ(program.wait_for_exit(), 0);
}

}  // namespace
}  // namespace qv
