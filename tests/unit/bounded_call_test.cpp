// A blocking call cut short at its limit by a timer signal, which leaves
// nothing behind: no signal pending, the signal mask as it was.

#include "process/bounded_call.h"

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>

#include "support/pipe.h"

namespace qv {
namespace {

using namespace std::chrono_literals;

sigset_t current_mask()
{
    sigset_t mask;
    ::pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    return mask;
}

bool same_signals(const sigset_t& a, const sigset_t& b)
{
    for (int signal_number = 1; signal_number < SIGRTMAX; ++signal_number)
        if (::sigismember(&a, signal_number) != ::sigismember(&b, signal_number))
            return false;
    return true;
}

TEST(CallWithin, BlockingCallIsCutShortAndLeavesNothingBehind)
{
    const test::Pipe empty;
    const sigset_t before = current_mask();
    char byte = 0;
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(call_within(20ms, [&] { return static_cast<int>(::read(empty.read_end(), &byte, 1)); }), -1);
        EXPECT_EQ(errno, EINTR);
    }
    sigset_t pending;
    ::sigpending(&pending);
    EXPECT_FALSE(::sigismember(&pending, SIGRTMIN)) << "a timer signal is left over";
    EXPECT_TRUE(same_signals(current_mask(), before));
}

TEST(CallWithin, CallThatNeedsNoWaitGivesItsOwnResult)
{
    const test::Pipe ready;
    ready.put("x");
    char byte = 0;
    EXPECT_EQ(call_within(10s, [&] { return static_cast<int>(::read(ready.read_end(), &byte, 1)); }), 1);
    EXPECT_EQ(byte, 'x');
}

}  // namespace
}  // namespace qv
