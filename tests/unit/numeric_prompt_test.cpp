#include "screen/numeric_prompt.h"

#include <gtest/gtest.h>

#include "base/fatal_error.h"
#include "main/menu_loop.h"
#include "screen/menu_screen.h"
#include "support/fatal_error_from.h"
#include "support/scripted_program.h"

namespace qv {
namespace {

using test::fatal_error_from;
using test::ScriptedKeys;

std::string padded(std::string text)
{
    text.resize(80, ' ');
    return text;
}

// The menu painted and the cursor on the prompt row, as a menu key leaves it.
class PromptAtMenu : public testing::Test {
protected:
    PromptAtMenu()
    {
        paint_menu(console, kMenuColours);
        console.move_cursor(23, 3);
    }

    // Types the keys and runs the prompt until the script runs out.
    void answer_and_stop(std::string_view typed)
    {
        keys.type(typed);
        const auto error = fatal_error_from([&] { prompt_integer(console, "Left Margin (Column):"); });
        ASSERT_TRUE(error) << "the prompt returned";
        EXPECT_EQ(error->code(), ErrorCode::InputPastEndOfFile);
    }

    std::string row(int number) const { return console.model().row_text(number); }

    NullDisplay display;
    ScriptedKeys keys;
    Console console{display, keys};
};

TEST_F(PromptAtMenu, RefusedAnswerScrollsTheMenuTwiceAndAsksAgain)
{
    answer_and_stop("abc\r");
    const auto& menu = menu_rows();
    std::string answered = menu[22];
    answered.replace(2, 24, "Left Margin (Column):abc");
    EXPECT_EQ(console.model().scroll_count(), 2u);
    EXPECT_EQ(row(1), menu[2]);  // the first two menu rows are gone
    EXPECT_EQ(row(21), answered);
    EXPECT_EQ(row(22), menu[23]);
    EXPECT_EQ(row(23), padded("Redo from start"));
    EXPECT_EQ(row(24), padded("Left Margin (Column):"));
    EXPECT_EQ(console.model().cursor(), (CursorPosition{24, 22}));
    // Messages are written in the colours in force: the menu's.
    EXPECT_EQ(console.model().row_colours(23).substr(0, 2), "1E");
}

TEST_F(PromptAtMenu, OverflowAndTypeMismatchTakeOneMoreRow)
{
    for (const auto& [typed, message] : {std::pair{"99999\r", "Overflow"}, std::pair{"12.5%\r", "Type mismatch"}}) {
        const auto scrolls_before = console.model().scroll_count();
        answer_and_stop(typed);
        EXPECT_EQ(console.model().scroll_count() - scrolls_before, 3u) << typed;
        EXPECT_EQ(row(22), padded(message)) << typed;
        EXPECT_EQ(row(23), padded("Redo from start")) << typed;
        EXPECT_EQ(row(24), padded("Left Margin (Column):")) << typed;
        paint_menu(console, kMenuColours);
        console.move_cursor(23, 3);
    }
}

TEST_F(PromptAtMenu, AcceptedAnswerReturnsAtColumnOneOfTheNextRow)
{
    keys.type("42\r");
    EXPECT_EQ(prompt_integer(console, "Left Margin (Column):"), 42);
    EXPECT_EQ(console.model().cursor(), (CursorPosition{24, 1}));
    EXPECT_EQ(console.model().scroll_count(), 0u);
    EXPECT_EQ(row(24), menu_rows()[23]);
}

TEST_F(PromptAtMenu, RealPromptReturnsSinglePrecision)
{
    keys.type("0.1\r");
    EXPECT_EQ(prompt_real(console, "Point Size:"), 0.1f);
}

// The prompt reached through a menu key of the whole program.
class PromptThroughTheMenu : public testing::Test, protected test::ScriptedProgram {};

TEST_F(PromptThroughTheMenu, RepeatedPromptLeavesItsFirstTwoLettersAfterBlanking)
{
    keys.type("Iabc\r5\r");
    EXPECT_EQ(run(), 0);
    ASSERT_EQ(ports.openings.size(), 1u);
    EXPECT_EQ(ports.openings[0].bytes, "\x1B&a5L\r\n");
    EXPECT_EQ(console.model().scroll_count(), 3u);
    EXPECT_EQ(console.model().row_text(23), padded("Le"));
    EXPECT_EQ(console.model().row_text(22), padded("Redo from start"));
}

TEST_F(PromptThroughTheMenu, EndOfInputInsideAPromptIsInputPastEndOfFile)
{
    keys.type("I12");
    EXPECT_EQ(run(), 62);
    EXPECT_EQ(output.text, "\r\nInput past end of file in module QUORVANT at address 1000:0348\r\n");
    EXPECT_TRUE(ports.openings.empty());
}

TEST_F(PromptThroughTheMenu, BreakEndsTheRunWithStatusZeroAndTheMenuKept)
{
    keys.type("K12\x03");
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(ports.openings.empty());
    EXPECT_EQ(output.text, "");
    EXPECT_EQ(console.model().row_text(23).substr(2, 27), "Top Margin (Line):12*Break*");
    EXPECT_EQ(console.model().row_text(1), menu_rows()[0]);
}

TEST_F(PromptThroughTheMenu, TypefaceOverflowIsReportedWithStatusSix)
{
    keys.type("149151.5\r");
    EXPECT_EQ(run(), 6);
    EXPECT_TRUE(ports.openings.empty());
    EXPECT_EQ(output.text, "\r\nOverflow in module QUORVANT at address 1000:03D2\r\n");
}

}  // namespace
}  // namespace qv
