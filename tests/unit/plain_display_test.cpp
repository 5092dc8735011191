// Standard output that is no terminal: the screen goes out as plain bytes
// with CR LF line ends.
#include "terminal/plain_display.h"

#include <gtest/gtest.h>

#include <string>

#include "terminal/byte_keys.h"
#include "terminal/terminal_session.h"
#include "screen/console.h"
#include "screen/menu_screen.h"
#include "support/pipe.h"

namespace qv {
namespace {

using test::Pipe;

TEST(PlainDisplay, WritesTheTextWithCrLfLineEndsOnUpdate)
{
    Pipe output;
    PlainDisplay display(output.write_end());
    display.text_written("ab\ncd\re");
    display.line_ended();
    display.text_written("\xC9\xCD");  // code page 437 bytes as they are
    EXPECT_EQ(output.take(), "") << "held until the update";
    display.update(ScreenModel{});
    EXPECT_EQ(output.take(), "ab\r\ncd\r\ne\r\n\xC9\xCD");
}

TEST(PlainDisplay, MenuComesOutAsItsRowsAndNothingForClearsOrColours)
{
    Pipe output;
    Pipe input;
    PlainDisplay display(output.write_end());
    TerminalSession session(-1, -1);
    ByteKeys keys(input.read_end(), session);
    Console console(display, keys);
    paint_menu(console, ColourPair{14, 1});
    console.flush();

    std::string expected;
    for (const std::string& row : menu_rows())
        expected += row + "\r\n";
    expected.resize(expected.size() - 2);  // row 24 has no line end
    EXPECT_EQ(output.take(), expected);
}

}  // namespace
}  // namespace qv
