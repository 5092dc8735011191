#include "screen/console.h"

#include <gtest/gtest.h>

#include "support/recording_display.h"
#include "support/scripted_console.h"

namespace qv {
namespace {

using test::RecordingDisplay;
using test::ScriptedKeys;

TEST(ConsoleText, RepeatChar)
{
    EXPECT_EQ(repeat_char(0, 65), "");
    EXPECT_EQ(repeat_char(32, 32), std::string(32, ' '));
    EXPECT_THROW(repeat_char(-1, 32), FatalError);
}

TEST(ConsoleKeys, GetKeyGivesTheKeyCodeOfExtendedKeysAndSkipsBreak)
{
    NullDisplay display;
    ScriptedKeys keys;
    keys.press(KeyPress::extended(59));  // F1
    keys.press(KeyPress::ctrl_break());
    keys.press(KeyPress::character(';'));
    keys.press(KeyPress::extended(72));  // Up
    keys.press(KeyPress::character(3));  // Ctrl+C is an ordinary key here
    Console console(display, keys);
    EXPECT_EQ(console.get_key(), ';');
    EXPECT_EQ(console.get_key(), ';');
    EXPECT_EQ(console.get_key(), 'H');
    EXPECT_EQ(console.get_key(), 3);
    EXPECT_THROW(console.get_key(), InputEnded);
}

TEST(ConsoleKeys, PollKeyDropsBreakAndGivesBothBytesOfExtendedKeys)
{
    NullDisplay display;
    ScriptedKeys keys;
    keys.press(KeyPress::ctrl_break());
    keys.press(KeyPress::character('x'));
    keys.press(KeyPress::extended(59));
    Console console(display, keys);
    EXPECT_EQ(console.poll_key(), "x");
    EXPECT_EQ(console.poll_key(), std::string("\0;", 2));
    EXPECT_EQ(console.poll_key(), "");
}

TEST(ConsoleScreen, KeyLabelsFillRow25OnClearOnlyWhileOn)
{
    NullDisplay display;
    ScriptedKeys keys;
    Console console(display, keys);
    console.set_colour(14, 1);
    console.clear_screen();
    EXPECT_EQ(console.model().row_text(25), std::string(80, ' '));

    console.set_key_labels(true);
    console.clear_screen();
    EXPECT_EQ(console.model().row_text(25),
              "1       2       3       4       5       6       7       8       9       10      ");
    EXPECT_EQ(console.model().row_colours(25).substr(0, 2), "1E");
    EXPECT_EQ(console.model().cursor(), (CursorPosition{1, 1}));
}

TEST(ConsoleScreen, FormFeedInTextClearsAsClearScreenDoes)
{
    NullDisplay display;
    ScriptedKeys keys;
    Console console(display, keys);
    console.set_colour(14, 1);
    console.set_key_labels(true);
    console.write_text("menu\fAB");
    EXPECT_EQ(console.model().row_text(1), "AB" + std::string(78, ' '));
    EXPECT_EQ(console.model().row_text(25).substr(0, 8), "1       ");
    EXPECT_EQ(console.model().cursor(), (CursorPosition{1, 3}));
}

TEST(ConsoleScreen, WritesReachTheDisplayAndGetKeyUpdatesItFirst)
{
    RecordingDisplay display;
    ScriptedKeys keys("k");
    Console console(display, keys);
    console.write_line("one");
    console.write_text("two");
    EXPECT_EQ(display.written, "one<EOL>two");
    EXPECT_TRUE(display.updates.empty());
    console.get_key();
    EXPECT_EQ(display.updates.size(), 1u);
}

}  // namespace
}  // namespace qv
