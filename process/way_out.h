// Leaving the process by a signal: one handler for every signal that ends
// the program (sent from outside, or a crash of its own). It runs one
// ordered list of undos exactly once, then lets the signal end the program
// as it would have: the status says 128 + n, a crash leaves its core.
#pragma once

#include <signal.h>

#include <array>
#include <cstddef>

#include "process/signals_blocked.h"

namespace qv {

// The highest signal number Linux has (SIGRTMAX, which is no constant):
// tables by signal number have one more entry.
inline constexpr int kLastSignal = 64;

// Signals whose default action ends the program.
inline constexpr std::array kEndingSignals{SIGHUP, SIGTERM, SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2};
// The program's own faults; they cannot wait, so they are never held off.
inline constexpr std::array kCrashSignals{SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};

// The places on the list, in the order a way out runs them: a held device
// first (its settings, its lines, its exclusive use), then the terminal.
enum class UndoSlot : std::size_t { Device, Terminal };
inline constexpr std::size_t kUndoSlots = 2;

// One undo: a function that runs only async-signal-safe calls, and the data
// it reads, which stays where it is, unchanged but inside an UndoListEdit,
// for as long as the undo is on the list.
struct Undo {
    void (*run)(const void* data) noexcept = nullptr;
    const void* data = nullptr;
};

// While one lives, this thread has the list and what its undos read to
// itself: the signals whose handlers use them are held on this thread, and
// a handler on another thread waits until the edit is over. Once a way out
// has begun, an edit waits for the end of the process instead: nothing is
// changed under it, and nothing is undone twice.
class UndoListEdit {
public:
    UndoListEdit() noexcept;
    ~UndoListEdit();
    UndoListEdit(const UndoListEdit&) = delete;
    UndoListEdit& operator=(const UndoListEdit&) = delete;

    // Puts the undo in its place, owed: a way out will run it.
    void put(UndoSlot slot, Undo undo) noexcept;
    // Takes the slot's undo off the list, run or not.
    void withdraw(UndoSlot slot) noexcept;
    // A normal release: runs the slot's undo if it is still owed, and only
    // then takes it off the list.
    void run_and_withdraw(UndoSlot slot) noexcept;
    // Whether the slot holds an undo on this data, owed or run.
    bool holds(UndoSlot slot, const void* data) const noexcept;

private:
    SignalsBlocked blocked_;
};

// Whether SIGINT ends the program (no menu: --status) or is the terminal
// session's note of Ctrl+Break.
enum class Interrupt { Noted, Ends };

// While one lives, every ending signal (SIGINT too when it ends) and every
// crash signal runs the list and then ends the program by itself. A signal
// that was ignored at start (nohup, a background job) stays ignored. Only
// one exists at a time.
class WayOut {
public:
    explicit WayOut(Interrupt interrupt);
    ~WayOut();
    WayOut(const WayOut&) = delete;
    WayOut& operator=(const WayOut&) = delete;
};

// For a handler of a stop (SIGTSTP): runs the slot's undo and leaves it
// owed, since the program takes its terminal again once it is continued.
// Does nothing once a way out has begun. Async-signal-safe.
void run_undo_for_a_stop(UndoSlot slot) noexcept;

// Adds every signal a way out handles, SIGINT and the stop included: a
// handler that shares state with the way out has them all in its mask.
void add_way_out_signals(sigset_t& set) noexcept;

// While one lives, the signals sent from outside (the ending ones, SIGINT,
// the stop) are held on this thread, and any thread started meanwhile holds
// them for good: they stay with the thread that holds them off while a job
// goes out. The crash signals are not held: a thread's own fault still
// takes the way out.
class OutsideSignalsBlocked : private SignalsBlocked {
public:
    OutsideSignalsBlocked() noexcept;
};

}  // namespace qv
