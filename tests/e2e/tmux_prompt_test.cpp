// Questions on the prompt row of the real program in tmux: the duplex
// question, a numeric prompt with a refused answer scrolling the menu,
// Ctrl+C inside an answer, and redirected input running out inside one.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/pane_checks.h"
#include "support/pty_device.h"
#include "support/tmux_session.h"

namespace qv {
namespace {

using Lines = std::vector<std::string>;


class PromptOnTerminal : public ::testing::Test {
protected:
    void SetUp() override { pane = test::start_quorvantelle({}, {{"QUORVANTELLE_LPT1", printer.slave_path()}}); }

    bool wait_until(const std::function<bool(const Lines&)>& condition)
    {
        return pane->wait_for_screen(condition).first;
    }

    test::PtyDevice printer;
    std::unique_ptr<test::TmuxSession> pane;
};

TEST_F(PromptOnTerminal, DuplexQuestionStandsOnThePromptRowWithTheCursorHidden)
{
    pane->send_text("H");
    ASSERT_TRUE(wait_until([](const Lines& lines) {
        return lines[22].find("(L)ong or (Short) Edge Binding?") != std::string::npos;
    }));
    const Lines lines = pane->capture();
    EXPECT_EQ(lines[22].substr(4, 31), "(L)ong or (Short) Edge Binding?");  // after "║ "
    EXPECT_EQ(lines[23], test::expected_menu_rows()[23]);  // nothing scrolled
    EXPECT_EQ(pane->display("#{cursor_flag}"), "0");
    EXPECT_EQ(pane->display("#{cursor_x} #{cursor_y}"), "0 23") << "row 24, column 1";

    pane->send_text("s");
    ASSERT_TRUE(wait_until([](const Lines& lines) { return lines[22] == test::expected_menu_rows()[22]; }));
    EXPECT_EQ(printer.read_all(), "\x1B&l2S\r\n");
}

TEST_F(PromptOnTerminal, RefusedAnswerScrollsTheMenuAndTheQuestionIsAskedAgain)
{
    pane->send_text("I");
    ASSERT_TRUE(wait_until([](const Lines& lines) { return lines[22].find("Left Margin (Column):") != std::string::npos; }));
    // The cursor shows while the answer is typed, right after the prompt.
    EXPECT_EQ(pane->display("#{cursor_flag} #{cursor_x} #{cursor_y}"), "1 23 22");

    pane->send_text("abc");
    pane->send_keys({"Enter"});
    ASSERT_TRUE(wait_until([](const Lines& lines) { return test::trimmed(lines[22]) == "Redo from start"; }));
    const Lines refused = pane->capture();
    const auto& menu = test::expected_menu_rows();
    EXPECT_EQ(refused[0], menu[2]);  // the menu's first two rows are gone
    EXPECT_NE(refused[20].find("Left Margin (Column):abc"), std::string::npos) << refused[20];
    EXPECT_EQ(refused[21], menu[23]);
    EXPECT_EQ(test::trimmed(refused[23]), "Left Margin (Column):");
    EXPECT_EQ(pane->display("#{cursor_x} #{cursor_y}"), "21 23");

    pane->send_text("5");
    pane->send_keys({"Enter"});
    ASSERT_TRUE(wait_until([](const Lines& lines) { return test::trimmed(lines[22]) == "Le"; }));
    EXPECT_EQ(printer.read_all(), "\x1B&a5L\r\n");
    EXPECT_EQ(pane->display("#{cursor_flag}"), "0");
}

TEST_F(PromptOnTerminal, CtrlCInsideAnAnswerWritesBreakAndEndsWithTheMenuKept)
{
    pane->send_text("K12");
    ASSERT_TRUE(wait_until([](const Lines& lines) { return lines[22].find("Top Margin (Line):12") != std::string::npos; }));
    pane->send_keys({"C-c"});
    EXPECT_EQ(pane->wait_for_exit(), 0);
    const Lines lines = pane->capture();
    EXPECT_NE(lines[22].find("Top Margin (Line):12*Break*"), std::string::npos) << lines[22];
    EXPECT_EQ(lines[0], test::expected_menu_rows()[0]);
    EXPECT_EQ(pane->modes_after(), pane->modes_before());
    EXPECT_EQ(pane->display("#{cursor_flag}"), "1");
    EXPECT_EQ(printer.read_all(), "");
}

TEST(PromptWithRedirectedInput, EndOfInputInsideAnAnswerIsReportedWithStatus62)
{
    test::PtyDevice printer;
    test::PaneRun run;
    run.program = "/bin/sh";
    run.arguments = {"-c", std::string("printf I12 | exec '") + QUORVANTELLE_BINARY + "'"};
    run.environment = {{"QUORVANTELLE_LPT1", printer.slave_path()}};
    test::TmuxSession pane(run);
    EXPECT_EQ(pane.wait_for_exit(), 62);
    const Lines lines = pane.capture();
    EXPECT_TRUE(test::shows_text(lines, "Input past end of file in module QUORVANT at address 1000:0348"))
        << test::joined(lines);
    EXPECT_FALSE(test::shows_text(lines, "Hit any key")) << test::joined(lines);
    EXPECT_EQ(pane.modes_after(), pane.modes_before());
    EXPECT_EQ(printer.read_all(), "");
}

}  // namespace
}  // namespace qv
