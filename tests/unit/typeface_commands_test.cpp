// The menu keys 1 to 8: a point size asked for, then the font and its line spacing.
#include "pcl/typeface_commands.h"

#include <gtest/gtest.h>

#include "base/fatal_error.h"
#include "support/asking_command.h"
#include "support/fatal_error_from.h"

namespace qv {
namespace {

using test::fatal_error_from;

class TypefaceCommand : public test::AskingCommand {};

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

TEST_F(TypefaceCommand, KeysSendFontAndSpacing)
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

TEST_F(TypefaceCommand, SizeTooLargeStopsWithOverflowBeforeBuilding)
{
    keys.type("49151.5\r");
    const auto error = fatal_error_from([&] { typeface_command(console, "1"); });
    ASSERT_TRUE(error) << "49151.5 was accepted";
    EXPECT_EQ(error->code(), ErrorCode::Overflow);
}

TEST_F(TypefaceCommand, OtherKeysAreNotAsked)
{
    for (const char* key : {"0", "9", "A", "H"})
        EXPECT_EQ(typeface_command(console, key), std::nullopt) << key;
    EXPECT_EQ(console.model().row_text(23), std::string(80, ' '));
}

}  // namespace
}  // namespace qv
