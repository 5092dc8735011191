#include "process/ending_signals.h"

#include <unistd.h>

#include <array>
#include <ctime>

#include "process/device_undo.h"

namespace qv {

namespace {

sigset_t ending_set()
{
    sigset_t set;
    ::sigemptyset(&set);
    for (int signal_number : kEndingSignals)
        ::sigaddset(&set, signal_number);
    // Ctrl+C: in the menu only a note for the key wait, which can wait as
    // well; with no menu (--status) its default action ends the program.
    ::sigaddset(&set, SIGINT);
    return set;
}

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

// The end of a hold: the mask as it was before, once the program's own
// SIGPIPE is taken back; one from outside then goes on.
void let_go(const sigset_t& saved)
{
    // An outer hold takes care of its own.
    const bool outermost = !::sigismember(&saved, SIGPIPE);
    const bool pipe_from_outside = outermost && take_back_pipe_signals();
    ::pthread_sigmask(SIG_SETMASK, &saved, nullptr);
    if (pipe_from_outside)
        ::raise(SIGPIPE);
}

constexpr int kLastSignal = 64;
// What each signal did before EndingGivesDeviceBack; read by the handler.
std::array<struct sigaction, kLastSignal + 1> previous_actions{};
std::array<bool, kLastSignal + 1> given_back_on{};

template <class Each>
void for_each_ending_signal(const Each& each)
{
    for (int signal_number : kEndingSignals)
        each(signal_number);
    each(SIGINT);
}

void give_device_back_and_end(int signal_number)
{
    run_published_device_undo();
    // The action that was there before decides how the process ends.
    ::sigaction(signal_number, &previous_actions[signal_number], nullptr);
    sigset_t just_this;
    ::sigemptyset(&just_this);
    ::sigaddset(&just_this, signal_number);
    ::sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
    ::raise(signal_number);
}

}  // namespace

EndingGivesDeviceBack::EndingGivesDeviceBack()
{
    for_each_ending_signal([](int signal_number) {
        struct sigaction previous {};
        ::sigaction(signal_number, nullptr, &previous);
        // An ignored signal (nohup, a background job) stays ignored.
        if (previous.sa_handler == SIG_IGN && !(previous.sa_flags & SA_SIGINFO))
            return;
        previous_actions[signal_number] = previous;
        struct sigaction action {};
        action.sa_handler = give_device_back_and_end;
        ::sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(signal_number, &action, nullptr);
        given_back_on[signal_number] = true;
    });
}

EndingGivesDeviceBack::~EndingGivesDeviceBack()
{
    for_each_ending_signal([](int signal_number) {
        if (given_back_on[signal_number])
            ::sigaction(signal_number, &previous_actions[signal_number], nullptr);
        given_back_on[signal_number] = false;
    });
}

EndingSignalsHeld::EndingSignalsHeld()
{
    const sigset_t ending = ending_set();
    ::pthread_sigmask(SIG_BLOCK, &ending, &saved_);
}

EndingSignalsHeld::~EndingSignalsHeld() { let_go(saved_); }

PipeSignalHeld::PipeSignalHeld()
{
    sigset_t pipe;
    ::sigemptyset(&pipe);
    ::sigaddset(&pipe, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &pipe, &saved_);
}

PipeSignalHeld::~PipeSignalHeld() { let_go(saved_); }

}  // namespace qv
