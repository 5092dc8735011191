// The deadline of a bounded wait, on a clock that moves only when told.
#include "port/wait_clock.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using namespace std::chrono_literals;

class HandTurnedClock final : public WaitClock {
public:
    TimePoint now() noexcept override { return now_; }
    void sleep(std::chrono::milliseconds length) noexcept override { now_ += length; }
    void turn(Duration length) { now_ += length; }

private:
    TimePoint now_{};
};

TEST(Deadline, LeftRoundsUpToWholeMillisecondsAndEndsAtZero)
{
    HandTurnedClock clock;
    const Deadline deadline(clock, 100ms);
    struct Step {
        WaitClock::Duration turn;
        std::chrono::milliseconds left;
        bool passed;
    };
    const Step steps[] = {
        {0ms, 100ms, false},
        {1us, 100ms, false},  // 99.999 ms left counts as 100
        {98999us, 1ms, false},
        {999us, 1ms, false},  // 1 us left
        {1us, 0ms, true},     // exactly at the end
        {5s, 0ms, true},      // long past: never below zero
    };
    for (const Step& step : steps) {
        clock.turn(step.turn);
        EXPECT_EQ(deadline.left(), step.left) << (clock.now().time_since_epoch() / 1us) << " us";
        EXPECT_EQ(deadline.passed(), step.passed) << (clock.now().time_since_epoch() / 1us) << " us";
        EXPECT_EQ(deadline.poll_timeout(), step.left.count());
    }
}

TEST(Deadline, OnePollWaitsAtMostAMinute)
{
    HandTurnedClock clock;
    const Deadline deadline(clock, 3600s);
    EXPECT_EQ(deadline.left(), 3600s);
    EXPECT_EQ(deadline.poll_timeout(), 60'000);
    clock.sleep(3540s);
    EXPECT_EQ(deadline.poll_timeout(), 60'000);
    clock.sleep(1ms);
    EXPECT_EQ(deadline.poll_timeout(), 59'999);
}

TEST(Deadline, EachWaitCountsFromItsOwnStart)
{
    HandTurnedClock clock;
    const Deadline first(clock, 10ms);
    clock.sleep(10ms);
    const Deadline second(clock, 10ms);
    EXPECT_TRUE(first.passed());
    EXPECT_FALSE(second.passed());
    EXPECT_EQ(second.left(), 10ms);
}

}  // namespace
}  // namespace qv
