// Time as every bounded wait sees it: the host's monotonic clock in the
// program, a simulated one in tests, so that a wait of minutes takes none.
#pragma once

#include <chrono>

namespace qv {

class WaitClock {
public:
    using Duration = std::chrono::steady_clock::duration;
    using TimePoint = std::chrono::steady_clock::time_point;

    virtual ~WaitClock() = default;
    // Never goes back; setting the wall clock does not move it.
    virtual TimePoint now() noexcept = 0;
    // Lets time pass.
    virtual void sleep(std::chrono::milliseconds length) noexcept = 0;
};

// The end of one bounded wait, limit after its start.
class Deadline {
public:
    Deadline(WaitClock& clock, std::chrono::milliseconds limit) : clock_(clock), end_(clock.now() + limit) {}

    bool passed() const { return clock_.now() >= end_; }
    // What is left, rounded up to whole milliseconds; zero once passed.
    std::chrono::milliseconds left() const;
    // What is left for one poll(2), held at a minute.
    int poll_timeout() const;

private:
    WaitClock& clock_;
    WaitClock::TimePoint end_;
};

}  // namespace qv
