// Standard input that is no terminal: each input byte is one key.
#include "terminal/byte_keys.h"

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "base/fatal_error.h"
#include "terminal/terminal_session.h"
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

}  // namespace
}  // namespace qv
