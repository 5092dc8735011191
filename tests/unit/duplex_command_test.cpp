// The menu key H: the binding edge asked for, then the duplex command.
#include "pcl/duplex_command.h"

#include <gtest/gtest.h>

#include "support/asking_command.h"

namespace qv {
namespace {

class DuplexCommand : public test::AskingCommand {};

TEST_F(DuplexCommand, AsksOnThePromptRowAndWaitsBelowIt)
{
    keys.type("l");
    EXPECT_EQ(duplex_command(console, "H"), "\x1B&l1S");
    EXPECT_EQ(console.model().row_text(23).substr(2, 31), "(L)ong or (Short) Edge Binding?");
    EXPECT_EQ(console.model().cursor(), (CursorPosition{24, 1}));
    EXPECT_EQ(console.model().scroll_count(), 0u);
}

TEST_F(DuplexCommand, Answers)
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

TEST_F(DuplexCommand, OtherKeysAreNotAsked)
{
    for (const char* key : {"A", "I", "R", "1", "HH", ""})
        EXPECT_EQ(duplex_command(console, key), std::nullopt) << key;
    EXPECT_EQ(console.model().row_text(23), std::string(80, ' '));
}

}  // namespace
}  // namespace qv
