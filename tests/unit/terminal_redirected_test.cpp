// Standard input and output that are no terminal: each input byte is one
// key, and the screen goes out as plain bytes with CR LF line ends.

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "base/fatal_error.h"
#include "host/byte_keys.h"
#include "host/plain_display.h"
#include "host/terminal_session.h"
#include "screen/console.h"
#include "screen/menu_screen.h"
#include "support/pipe.h"

namespace qv {
namespace {

using test::Pipe;

class ByteKeysOnPipe : public ::testing::Test {
protected:
    Pipe input_;
    TerminalSession session_{-1, -1};
    ByteKeys keys_{input_.read_end(), session_};
};

TEST_F(ByteKeysOnPipe, EveryByteIsOneKeyAsItself)
{
    input_.put(std::string("\0\xFE\x1BOP\r", 6));
    for (int code : {0, 254, 27, int{'O'}, int{'P'}, 13})
        EXPECT_EQ(keys_.wait_key(), KeyPress::character(static_cast<unsigned char>(code)));
}

TEST_F(ByteKeysOnPipe, PollReadsTheNextByteToo)
{
    input_.put("a");
    EXPECT_EQ(keys_.poll_key(), KeyPress::character('a'));
}

TEST_F(ByteKeysOnPipe, EndOfInputEndsTheKeys)
{
    input_.put("z");
    input_.close_write();
    EXPECT_EQ(keys_.wait_key(), KeyPress::character('z'));
    EXPECT_THROW(keys_.wait_key(), InputEnded);
    EXPECT_THROW(keys_.poll_key(), InputEnded);
}

TEST_F(ByteKeysOnPipe, InterruptIsCtrlBreakAndTheBytesStayKeys)
{
    input_.put("k");
    ::raise(SIGINT);
    EXPECT_EQ(keys_.wait_key(), KeyPress::ctrl_break());
    keys_.discard_typed_keys();  // redirected bytes are not typed ahead
    EXPECT_EQ(keys_.wait_key(), KeyPress::character('k'));
}

TEST_F(ByteKeysOnPipe, ReadsNoFurtherThanTheKeyItTakes)
{
    input_.put("xy");
    keys_.wait_key();
    char next = 0;
    ASSERT_EQ(::read(input_.read_end(), &next, 1), 1);
    EXPECT_EQ(next, 'y') << "what follows is left for whoever reads after the program";
}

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
