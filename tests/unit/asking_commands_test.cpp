#include <gtest/gtest.h>

#include "base/fatal_error.h"
#include "pcl/duplex_command.h"
#include "pcl/numeric_commands.h"
#include "pcl/typeface_commands.h"
#include "support/fatal_error_from.h"
#include "support/scripted_console.h"

namespace qv {
namespace {

using test::fatal_error_from;
using test::ScriptedKeys;

class AskingCommand : public testing::Test {
protected:
    AskingCommand() { console.model().set_colour(14, 1); }

    NullDisplay display;
    ScriptedKeys keys;
    Console console{display, keys};
};

TEST_F(AskingCommand, DuplexAsksOnThePromptRowAndWaitsBelowIt)
{
    keys.type("l");
    EXPECT_EQ(duplex_command(console, "H"), "\x1B&l1S");
    EXPECT_EQ(console.model().row_text(23).substr(2, 31), "(L)ong or (Short) Edge Binding?");
    EXPECT_EQ(console.model().cursor(), (CursorPosition{24, 1}));
    EXPECT_EQ(console.model().scroll_count(), 0u);
}

TEST_F(AskingCommand, DuplexAnswers)
{
    struct Case {
        KeyPress answer;
        std::string command;
    };
    const Case cases[] = {
        {KeyPress::character('L'), "\x1B&l1S"},
        {KeyPress::character('s'), "\x1B&l2S"},
        {KeyPress::character('S'), "\x1B&l2S"},
        {KeyPress::character(27), ""},
        {KeyPress::character(13), ""},
        {KeyPress::character('x'), ""},
        {KeyPress::extended(59), ""},  // F1
        {KeyPress::extended(108), "\x1B&l1S"},  // Alt+F5 is "l"
        {KeyPress::extended(83), "\x1B&l2S"},   // Del is "S"
    };
    for (const Case& c : cases) {
        keys.press(c.answer);
        EXPECT_EQ(duplex_command(console, "H"), c.command) << static_cast<int>(c.answer.bytes.back());
    }
}

TEST_F(AskingCommand, WholeNumberSettings)
{
    struct Case {
        const char* key;
        const char* typed;
        std::string command;
    };
    const Case cases[] = {
        {"I", "10\r", "\x1B&a10L"},
        {"J", "72\r", "\x1B&a72M"},
        {"K", "3\r", "\x1B&l3E"},
        {"L", "66\r", "\x1B&l66P"},
        {"R", "32767\r", "\x1B&l32767X"},
        {"K", "0\r", ""},
        {"K", "-3\r", ""},
        {"K", "\r", ""},
        {"I", "12.5\r", "\x1B&a12L"},
        {"I", "13.5\r", "\x1B&a14L"},
        {"I", "abc\r7\r", "\x1B&a7L"},
    };
    for (const Case& c : cases) {
        keys.type(c.typed);
        console.move_cursor(1, 1);
        EXPECT_EQ(numeric_command(console, c.key), c.command) << c.key << " " << c.typed;
        EXPECT_EQ(keys.remaining(), 0u);
    }
}

TEST_F(AskingCommand, PromptTextsStandOnThePromptRow)
{
    const std::pair<const char*, const char*> prompts[] = {
        {"I", "Left Margin (Column):"},
        {"J", "Right Margin (Column):"},
        {"K", "Top Margin (Line):"},
        {"L", "Page Length (Lines):"},
        {"R", "Number Of Copies:"},
    };
    for (const auto& [key, prompt] : prompts) {
        keys.type("5\r");
        numeric_command(console, key);
        EXPECT_EQ(console.model().row_text(23).substr(2, std::string(prompt).size() + 1), std::string(prompt) + "5");
    }
}

TEST_F(AskingCommand, OtherKeysAreNotAsked)
{
    for (const char* key : {"A", "G", "H", "M", "1", ";", "Z"})
        EXPECT_EQ(numeric_command(console, key), std::nullopt) << key;
    for (const char* key : {"A", "I", "R", "1", "HH", ""})
        EXPECT_EQ(duplex_command(console, key), std::nullopt) << key;
    for (const char* key : {"0", "9", "A", "H"})
        EXPECT_EQ(typeface_command(console, key), std::nullopt) << key;
    EXPECT_EQ(console.model().row_text(23), std::string(80, ' '));
}

TEST(LineSpacing, TwiceTheRoundedSizeDivThreePlusOne)
{
    const std::pair<float, int> cases[] = {
        {12, 9},   {10, 7},  {10.5f, 7},    {9.5f, 7}, {11.5f, 9}, {14, 9},
        {24, 17},  {0.25f, 1}, {0.6f, 1},   {2.5f, 1}, {2.6f, 3},  {5.49f, 3},
        {5.5f, 5}, {999.75f, 667}, {49151.49609375f, 32767},
    };
    for (const auto& [size, spacing] : cases)
        EXPECT_EQ(vmi_for_point_size(size), spacing) << size;
}

TEST(LineSpacing, TooLargeForSixteenBitsIsOverflow)
{
    for (float size : {49151.5f, 1e6f, 2147483648.0f, 3.4e38f}) {
        const auto error = fatal_error_from([&] { vmi_for_point_size(size); });
        EXPECT_TRUE(error) << size << " was accepted";
        if (error) {
            EXPECT_EQ(error->code(), ErrorCode::Overflow) << size;
        }
    }
}

TEST_F(AskingCommand, TypefaceKeysSendFontAndSpacing)
{
    struct Case {
        const char* key;
        const char* typed;
        std::string command;
    };
    const std::string lead = "\x1B(8U\x1B(s1p";
    const Case cases[] = {
        {"1", "12\r", lead + "12v0s0b4101T\x1B&l9C"},
        {"1", "10.5\r", lead + "10.5v0s0b4101T\x1B&l7C"},
        {"1", "11.5\r", lead + "11.5v0s0b4101T\x1B&l9C"},
        {"2", "24\r", lead + "24v0s3b4101T\x1B&l17C"},
        {"3", "0.25\r", lead + ".25v1s0b4101T\x1B&l1C"},
        {"4", ".6\r", lead + ".6v1s3b4101T\x1B&l1C"},
        {"5", "14\r", lead + "14v0s0b4148T\x1B&l9C"},
        {"6", "10\r", lead + "10v0s3b4148T\x1B&l7C"},
        {"7", "999.75\r", lead + "999.75v1s0b4148T\x1B&l667C"},
        {"8", "49151.49609375\r", lead + "49151.5v1s3b4148T\x1B&l32767C"},
        {"1", "0\r", ""},
        {"1", "-4\r", ""},
        {"1", "\r", ""},
    };
    for (const Case& c : cases) {
        keys.type(c.typed);
        console.move_cursor(1, 1);
        EXPECT_EQ(typeface_command(console, c.key), c.command) << c.key << " " << c.typed;
    }
}

TEST_F(AskingCommand, TypefaceSizeTooLargeStopsWithOverflowBeforeBuilding)
{
    keys.type("49151.5\r");
    const auto error = fatal_error_from([&] { typeface_command(console, "1"); });
    ASSERT_TRUE(error) << "49151.5 was accepted";
    EXPECT_EQ(error->code(), ErrorCode::Overflow);
}

}  // namespace
}  // namespace qv
