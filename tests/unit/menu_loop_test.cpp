#include "main/menu_loop.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "screen/menu_screen.h"
#include "support/scripted_program.h"

namespace qv {
namespace {

using test::RecordedOutput;
using test::RecordingPorts;
using test::ScriptedKeys;

const std::string kEsc = "\x1B";

class MenuLoop : public testing::Test, protected test::ScriptedProgram {};

TEST_F(MenuLoop, EachCommandKeySendsItsCommandWithTheLineEnd)
{
    keys.type("e");
    keys.type("S");
    keys.type(kEsc);
    EXPECT_EQ(run(), 0);
    ASSERT_EQ(ports.openings.size(), 2u);
    EXPECT_EQ(ports.openings[0].bytes, "\x1B&l0O\r\n");
    EXPECT_EQ(ports.openings[1].bytes, "\x1B(10U\x1B(s0p12.00h10.0v0s0b3T\r\n");
    EXPECT_TRUE(ports.openings[0].closed);
    EXPECT_EQ(ports.openings[0].port, PortName::Lpt1);
}

TEST_F(MenuLoop, F1AndSemicolonPrintTheTestLineAndEject)
{
    keys.press(KeyPress::extended(59));
    keys.type(";");
    keys.type(kEsc);
    run();
    ASSERT_EQ(ports.openings.size(), 2u);
    for (const auto& opening : ports.openings)
        EXPECT_EQ(opening.bytes, "Please support the Shareware concept!\r\n\f\r\n");
}

TEST_F(MenuLoop, ExtendedKeysActAsTheMenuKeyOfTheirCode)
{
    keys.press(KeyPress::extended(65));  // F7 is "A"
    keys.press(KeyPress::extended(71));  // Home is "G"
    keys.type(kEsc);
    run();
    ASSERT_EQ(ports.openings.size(), 2u);
    EXPECT_EQ(ports.openings[0].bytes, "\x1B" "E\r\n");
    EXPECT_EQ(ports.openings[1].bytes, "\x1B&l0S\r\n");
}

TEST_F(MenuLoop, KeysWithoutMeaningSendNothingAndBlankThePromptRow)
{
    console.model().move_cursor(23, 3);
    keys.type("Z90\r ");
    run();  // the script ends without Esc: the end of input ends the run
    EXPECT_TRUE(ports.openings.empty());
    const std::string row23 = console.model().row_text(23);
    EXPECT_EQ(row23.substr(2, 32), std::string(32, ' '));
    EXPECT_EQ(row23.substr(36), menu_rows()[22].substr(36));
}

TEST_F(MenuLoop, PromptRowIsBlankedInMenuColoursAfterEveryKey)
{
    keys.type("Z");
    run();
    std::string menu_colours;
    for (int i = 0; i < 32; ++i)
        menu_colours += "1E";
    EXPECT_EQ(console.model().row_colours(23).substr(4, 64), menu_colours);
    EXPECT_EQ(console.model().cursor(), (CursorPosition{23, 35}));
}

TEST_F(MenuLoop, EscClearsToGreyOnBlackWithTheCursorHome)
{
    keys.type(kEsc);
    EXPECT_EQ(run(), 0);
    for (int row = 1; row <= 25; ++row) {
        EXPECT_EQ(console.model().row_text(row), std::string(80, ' '));
        EXPECT_EQ(console.model().row_colours(row).substr(0, 2), "07");
    }
    EXPECT_EQ(console.model().cursor(), (CursorPosition{1, 1}));
}

TEST_F(MenuLoop, EndOfInputLeavesTheMenuOnTheScreen)
{
    keys.type("A");
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(console.model().row_text(1), menu_rows()[0]);
    EXPECT_EQ(ports.openings.size(), 1u);
}

TEST_F(MenuLoop, StartupOptionsChooseColoursAndPort)
{
    keys.type("A");
    run("M3");
    ASSERT_EQ(ports.openings.size(), 1u);
    EXPECT_EQ(ports.openings[0].port, PortName::Com3);
    EXPECT_EQ(console.model().row_colours(1).substr(0, 2), "07");
}

TEST_F(MenuLoop, FailureIsReportedWithItsCodeAsStatusAndEndsTheRun)
{
    ports.fail_after(3, ErrorCode::OutOfPaper);
    keys.type("EA");
    EXPECT_EQ(run(), 27);
    ASSERT_EQ(ports.openings.size(), 1u);
    EXPECT_EQ(ports.openings[0].bytes, "\x1B&l");  // what went out stays out
    EXPECT_TRUE(ports.openings[0].closed);
    EXPECT_EQ(output.text, "\r\nOut of paper in module QUORVANT at address 1000:02B6\r\n");
    EXPECT_EQ(keys.remaining(), 1u);  // redirected: no key wait
    // The menu stays as it was; the report is not drawn through the console.
    EXPECT_EQ(console.model().row_text(1), menu_rows()[0]);
}

TEST_F(MenuLoop, FailureOnOpeningIsDeviceUnavailable)
{
    ports.fail_on_open(ErrorCode::DeviceUnavailable);
    keys.type("A");
    EXPECT_EQ(run(), 68);
    EXPECT_EQ(output.text, "\r\nDevice unavailable in module QUORVANT at address 1000:02B6\r\n");
}

TEST_F(MenuLoop, FailureTheOutputRefusesIsSaidOnTheStandardErrorWithTheReportsStatus)
{
    ports.fail_on_open(ErrorCode::DeviceUnavailable);
    output.refused = ENOSPC;
    keys.type("A");
    EXPECT_EQ(run(), 68);
    EXPECT_EQ(output.errors,
              "quorvantelle: the standard output: No space left on device\n"
              "Device unavailable in module QUORVANT at address 1000:02B6\n");
}

TEST(MenuLoopAtConsole, FailureWaitsForAFreshKeyAfterThrowingAwayTypedOnes)
{
    NullDisplay display;
    ScriptedKeys keys("A");
    keys.type("xyz");  // typed while the command went out
    keys.type("k");    // the key press that dismisses the report
    keys.keep_last_on_discard(1);
    Console console(display, keys);
    RecordingPorts ports;
    ports.fail_after(0, ErrorCode::DeviceTimeout);
    RecordedOutput output(true);
    EXPECT_EQ(run_program(console, ports, output, ""), 24);
    EXPECT_EQ(output.text,
              "\r\nDevice timeout in module QUORVANT at address 1000:02B6\r\n"
              "\r\nHit any key to return to system\r\n");
    EXPECT_EQ(output.pauses, 1);
    EXPECT_EQ(keys.discarded(), 3u);
    EXPECT_EQ(keys.remaining(), 0u);
}

}  // namespace
}  // namespace qv
