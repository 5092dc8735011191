#include "process/held_signals.h"

#include <signal.h>
#include <unistd.h>

#include <ctime>

#include "process/way_out.h"

namespace qv {

namespace {

sigset_t signals_of(Held held)
{
    sigset_t set;
    ::sigemptyset(&set);
    if (held == Held::Ending) {
        for (const int signal_number : kEndingSignals)
            ::sigaddset(&set, signal_number);
        ::sigaddset(&set, SIGINT);
    }
    ::sigaddset(&set, SIGPIPE);
    return set;
}

// This thread's holds: a signal mask is the thread's own.
struct Holds {
    int ending = 0;
    int pipe = 0;
    sigset_t before{};  // the mask before the first of them

    bool any() const { return ending > 0 || pipe > 0; }
    int& count_of(Held held) { return held == Held::Ending ? ending : pipe; }
    // Whether a hold that is still on covers the signal.
    bool cover(int signal_number) const
    {
        if (signal_number == SIGPIPE)
            return any();
        return ending > 0;
    }
};

thread_local Holds holds;

// Takes back every pending SIGPIPE; true when one of them was sent by
// another process. The kernel sends a failed write's SIGPIPE as the writer
// itself.
bool take_back_pipe_signals()
{
    sigset_t pipe_only;
    ::sigemptyset(&pipe_only);
    ::sigaddset(&pipe_only, SIGPIPE);
    const timespec now{0, 0};
    bool from_outside = false;
    siginfo_t info{};
    while (::sigtimedwait(&pipe_only, &info, &now) == SIGPIPE)
        if (info.si_code != SI_USER || info.si_pid != ::getpid())
            from_outside = true;
    return from_outside;
}

}  // namespace

SignalsHeld::SignalsHeld(Held held) : held_(held)
{
    const sigset_t set = signals_of(held);
    sigset_t mask;
    ::pthread_sigmask(SIG_BLOCK, &set, &mask);
    if (!holds.any())
        holds.before = mask;
    ++holds.count_of(held);
}

SignalsHeld::~SignalsHeld()
{
    --holds.count_of(held_);
    // Let through: what this hold held that no other hold covers and that
    // was not held before the first.
    sigset_t let_through;
    ::sigemptyset(&let_through);
    const sigset_t held = signals_of(held_);
    for (int signal_number = 1; signal_number < SIGRTMIN; ++signal_number)
        if (::sigismember(&held, signal_number) == 1 && !holds.cover(signal_number) &&
            ::sigismember(&holds.before, signal_number) != 1)
            ::sigaddset(&let_through, signal_number);
    const bool pipe_from_outside = ::sigismember(&let_through, SIGPIPE) == 1 && take_back_pipe_signals();
    ::pthread_sigmask(SIG_UNBLOCK, &let_through, nullptr);
    if (pipe_from_outside)
        ::raise(SIGPIPE);
}

}  // namespace qv
