// The menu keys I, J, K, L and R: a whole number asked for, then its command.
#include "pcl/numeric_commands.h"

#include <gtest/gtest.h>

#include "support/asking_command.h"

namespace qv {
namespace {

class NumericCommand : public test::AskingCommand {};

TEST_F(NumericCommand, WholeNumberSettings)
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

TEST_F(NumericCommand, PromptTextsStandOnThePromptRow)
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

TEST_F(NumericCommand, OtherKeysAreNotAsked)
{
    for (const char* key : {"A", "G", "H", "M", "1", ";", "Z"})
        EXPECT_EQ(numeric_command(console, key), std::nullopt) << key;
    EXPECT_EQ(console.model().row_text(23), std::string(80, ' '));
}

}  // namespace
}  // namespace qv
