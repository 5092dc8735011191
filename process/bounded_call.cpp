#include "process/bounded_call.h"

#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

namespace qv {

namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;

// After the first expiry the timer goes on firing at this period: an expiry
// that lands just before the call has started cannot leave it waiting.
constexpr milliseconds kRepeat{20};

// The timer's signal only interrupts: no restart, so that the call returns.
void on_timer(int) {}

int timer_signal()
{
    static const int signal_number = [] {
        const int chosen = SIGRTMIN;
        struct sigaction action {};
        action.sa_handler = on_timer;
        ::sigemptyset(&action.sa_mask);
        action.sa_flags = 0;
        ::sigaction(chosen, &action, nullptr);
        return chosen;
    }();
    return signal_number;
}

timespec as_timespec(nanoseconds length)
{
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(length);
    return {static_cast<time_t>(seconds.count()), static_cast<long>((length - seconds).count())};
}

}  // namespace

std::optional<int> call_within(milliseconds limit, const std::function<int()>& call)
{
    const int signal_number = timer_signal();
    sigset_t just_timer;
    ::sigemptyset(&just_timer);
    ::sigaddset(&just_timer, signal_number);
    sigset_t saved;
    ::pthread_sigmask(SIG_BLOCK, &just_timer, &saved);

    sigevent event{};
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = signal_number;
    event._sigev_un._tid = ::gettid();  // sigev_notify_thread_id, which glibc 2.36 does not name
    timer_t timer{};
    if (::timer_create(CLOCK_MONOTONIC, &event, &timer) != 0) {
        ::pthread_sigmask(SIG_SETMASK, &saved, nullptr);
        return std::nullopt;
    }
    const itimerspec schedule{as_timespec(kRepeat), as_timespec(limit > milliseconds::zero() ? limit : milliseconds(1))};
    ::timer_settime(timer, 0, &schedule, nullptr);

    ::pthread_sigmask(SIG_UNBLOCK, &just_timer, nullptr);
    const int result = call();
    const int error = errno;
    ::pthread_sigmask(SIG_BLOCK, &just_timer, nullptr);

    ::timer_delete(timer);
    const timespec now{0, 0};
    while (::sigtimedwait(&just_timer, nullptr, &now) == signal_number) {
    }
    ::pthread_sigmask(SIG_SETMASK, &saved, nullptr);
    errno = error;
    return result;
}

int wait_within(milliseconds limit, const std::function<int()>& block, const std::function<bool()>& holds,
                WaitClock& clock)
{
    if (const std::optional<int> result = call_within(limit, block))
        return *result;
    const Deadline deadline(clock, limit);
    while (!holds()) {
        if (deadline.passed()) {
            errno = EINTR;
            return -1;
        }
        clock.sleep(std::min(kLookAgain, deadline.left()));
    }
    return 0;
}

}  // namespace qv
