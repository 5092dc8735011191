// A blocking call cut short at its limit by a timer signal, which leaves
// nothing behind: no signal pending, the signal mask as it was; and, where
// the process can have no timer, a condition looked at now and then.

#include "process/bounded_call.h"

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <vector>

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
        EXPECT_EQ(call_within(20ms, [&] { return static_cast<int>(::read(empty.read_end(), &byte, 1)); }),
                  std::optional<int>(-1));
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
    EXPECT_EQ(call_within(10s, [&] { return static_cast<int>(::read(ready.read_end(), &byte, 1)); }),
              std::optional<int>(1));
    EXPECT_EQ(byte, 'x');
}

// The process's signal queue refused, as `ulimit -i 0` does: no timer can
// be made, since each one holds a queued signal of its own.
class NoSignalQueue : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(::getrlimit(RLIMIT_SIGPENDING, &saved_), 0);
        rlimit none = saved_;
        none.rlim_cur = 0;
        ASSERT_EQ(::setrlimit(RLIMIT_SIGPENDING, &none), 0);
    }
    void TearDown() override { ::setrlimit(RLIMIT_SIGPENDING, &saved_); }

private:
    rlimit saved_{};
};

class CountingClock final : public WaitClock {
public:
    TimePoint now() noexcept override { return now_; }
    void sleep(std::chrono::milliseconds length) noexcept override
    {
        now_ += length;
        sleeps.push_back(length);
    }
    std::vector<std::chrono::milliseconds> sleeps;

private:
    TimePoint now_{};
};

TEST_F(NoSignalQueue, BlockingCallIsNotMadeWithoutATimer)
{
    bool called = false;
    EXPECT_EQ(call_within(10ms, [&] { return called = true, 0; }), std::nullopt);
    EXPECT_FALSE(called) << "a call without a timer could block for ever";
}

TEST_F(NoSignalQueue, ConditionIsLookedAtEveryTenthOfASecondUntilItHolds)
{
    CountingClock clock;
    int looks = 0;
    const int result = wait_within(
        10s, [] { return ADD_FAILURE() << "blocked without a timer", 0; }, [&] { return ++looks == 4; }, clock);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(looks, 4);
    EXPECT_EQ(clock.sleeps, (std::vector<std::chrono::milliseconds>(3, kLookAgain)));
}

TEST_F(NoSignalQueue, ConditionThatNeverHoldsEndsAtTheLimitWithoutSpinning)
{
    CountingClock clock;
    int looks = 0;
    const auto start = clock.now();
    errno = 0;
    const int result = wait_within(
        250ms, [] { return 0; }, [&] { return ++looks, false; }, clock);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(errno, EINTR);
    EXPECT_EQ(clock.now() - start, 250ms);
    // 100, 100 and the last 50 ms: one look after each, and one at the start.
    EXPECT_EQ(clock.sleeps, (std::vector<std::chrono::milliseconds>{100ms, 100ms, 50ms}));
    EXPECT_EQ(looks, 4);
}

TEST(WaitWithin, WithATimerTheBlockingCallDecides)
{
    CountingClock clock;
    const test::Pipe empty;
    char byte = 0;
    errno = 0;
    const int result = wait_within(
        20ms, [&] { return static_cast<int>(::read(empty.read_end(), &byte, 1)); },
        [] { return ADD_FAILURE() << "looked at with a timer to be had", true; }, clock);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(errno, EINTR);
    EXPECT_TRUE(clock.sleeps.empty());
}

}  // namespace
}  // namespace qv
