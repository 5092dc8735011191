#include "process/way_out.h"

#include <poll.h>
#include <unistd.h>

#include <atomic>

namespace qv {

namespace {

// Read and changed only by the holder of the list's lock.
struct Entry {
    Undo undo;
    bool owed = false;
};
std::array<Entry, kUndoSlots> entries;

// Held by an edit for a moment, or by the way out until the process ends.
std::atomic<bool> list_locked{false};
// Claimed by the first way-out handler before any undo is run; a handler
// on another thread that finds it taken waits for given_back.
std::atomic<bool> leaving{false};
std::atomic<bool> given_back{false};

// What each signal did before the way out; the handler puts it back.
std::array<struct sigaction, kLastSignal + 1> previous_actions{};
std::array<bool, kLastSignal + 1> handled{};

static_assert(std::atomic<bool>::is_always_lock_free, "the handlers need lock-free flags");

// poll(2) is async-signal-safe; nanosleep is not on the list.
void pause_a_moment() noexcept { ::poll(nullptr, 0, 1); }

bool try_lock_list() noexcept
{
    bool expected = false;
    return list_locked.compare_exchange_strong(expected, true, std::memory_order_acquire);
}

void lock_list() noexcept
{
    while (!try_lock_list())
        pause_a_moment();
}

void unlock_list() noexcept { list_locked.store(false, std::memory_order_release); }

// With the lock held. Each undo is marked run before it runs: whatever
// comes later never runs it a second time.
void run_owed_locked() noexcept
{
    for (Entry& entry : entries) {
        if (!entry.owed)
            continue;
        entry.owed = false;
        entry.undo.run(entry.undo.data);
    }
}

Entry& entry_for(UndoSlot slot) noexcept { return entries[static_cast<std::size_t>(slot)]; }

// The action that was there before the way out (the default, as a rule)
// decides how the process ends, and the exit status says so.
[[noreturn]] void end_by(int signal_number) noexcept
{
    ::sigaction(signal_number, &previous_actions[signal_number], nullptr);
    sigset_t just_this;
    ::sigemptyset(&just_this);
    ::sigaddset(&just_this, signal_number);
    ::pthread_sigmask(SIG_UNBLOCK, &just_this, nullptr);
    ::raise(signal_number);
    // An action before ours that went on: the program ends all the same.
    ::_exit(128 + signal_number);
}

void on_way_out(int signal_number)
{
    // On this thread the mask keeps every other way out away until the
    // end; on another, a second handler must not end the process before
    // the first has given everything back.
    if (leaving.exchange(true)) {
        while (!given_back.load())
            pause_a_moment();
    } else {
        // An edit on another thread finishes first; the lock is kept, so
        // that nothing is changed or run again after this.
        lock_list();
        run_owed_locked();
        given_back.store(true);
    }
    end_by(signal_number);
}

sigset_t way_out_signals() noexcept
{
    sigset_t set;
    ::sigemptyset(&set);
    add_way_out_signals(set);
    return set;
}

// The signals sent from outside: the ending ones, SIGINT and the stop.
sigset_t outside_signals() noexcept
{
    sigset_t set;
    ::sigemptyset(&set);
    for (const int signal_number : kEndingSignals)
        ::sigaddset(&set, signal_number);
    ::sigaddset(&set, SIGINT);
    ::sigaddset(&set, SIGTSTP);
    return set;
}

template <class Each>
void for_each_way_out_signal(Interrupt interrupt, const Each& each)
{
    for (const int signal_number : kEndingSignals)
        each(signal_number);
    for (const int signal_number : kCrashSignals)
        each(signal_number);
    if (interrupt == Interrupt::Ends)
        each(SIGINT);
}

}  // namespace

void add_way_out_signals(sigset_t& set) noexcept
{
    for_each_way_out_signal(Interrupt::Ends, [&set](int signal_number) { ::sigaddset(&set, signal_number); });
    ::sigaddset(&set, SIGTSTP);
}

UndoListEdit::UndoListEdit() noexcept : blocked_(way_out_signals()) { lock_list(); }

// The lock goes before the signals are let through.
UndoListEdit::~UndoListEdit() { unlock_list(); }

void UndoListEdit::put(UndoSlot slot, Undo undo) noexcept { entry_for(slot) = Entry{undo, undo.run != nullptr}; }

void UndoListEdit::withdraw(UndoSlot slot) noexcept { entry_for(slot) = Entry{}; }

void UndoListEdit::run_and_withdraw(UndoSlot slot) noexcept
{
    Entry& entry = entry_for(slot);
    if (entry.owed)
        entry.undo.run(entry.undo.data);
    entry = Entry{};
}

bool UndoListEdit::holds(UndoSlot slot, const void* data) const noexcept
{
    const Entry& entry = entry_for(slot);
    return entry.undo.run != nullptr && entry.undo.data == data;
}

WayOut::WayOut(Interrupt interrupt)
{
    const sigset_t mask = way_out_signals();
    for_each_way_out_signal(interrupt, [&mask](int signal_number) {
        struct sigaction before {};
        ::sigaction(signal_number, nullptr, &before);
        if (before.sa_handler == SIG_IGN && !(before.sa_flags & SA_SIGINFO))
            return;
        previous_actions[signal_number] = before;
        struct sigaction action {};
        action.sa_handler = on_way_out;
        action.sa_mask = mask;
        action.sa_flags = SA_RESTART;
        ::sigaction(signal_number, &action, nullptr);
        handled[signal_number] = true;
    });
}

WayOut::~WayOut()
{
    for (int signal_number = 1; signal_number <= kLastSignal; ++signal_number) {
        if (handled[signal_number])
            ::sigaction(signal_number, &previous_actions[signal_number], nullptr);
        handled[signal_number] = false;
    }
}

void run_undo_for_a_stop(UndoSlot slot) noexcept
{
    // The lock may be an edit's on another thread for a moment, or the
    // way out's for good.
    while (!try_lock_list()) {
        if (leaving.load())
            return;
        pause_a_moment();
    }
    const Entry& entry = entry_for(slot);
    if (entry.owed && !leaving.load())
        entry.undo.run(entry.undo.data);
    unlock_list();
}

OutsideSignalsBlocked::OutsideSignalsBlocked() noexcept : SignalsBlocked(outside_signals()) {}

}  // namespace qv
