// The program's hold on its terminal. Every change to the terminal (raw
// keyboard, hidden cursor, auto-wrap off) is made here with its undo, and
// the undo stack is unwound on every way out: a normal end, a signal that
// ends the program, a crash, a stop by the shell.
#pragma once

#include <termios.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

class UndoListEdit;

// What the signal handlers have noted since the last look.
struct SignalNotes {
    bool interrupted = false;  // SIGINT: the terminal's stand-in for Ctrl+Break
    bool resized = false;      // SIGWINCH
    bool continued = false;    // SIGCONT after a stop
};

class TerminalSession {
public:
    // modes_fd: the terminal whose modes are changed, or -1. output_fd:
    // where terminal control bytes go, or -1 when output is no terminal.
    // Only one session exists at a time: it owns the handlers of the noted
    // signals and of a stop. The signals that end the program are the way
    // out's (process/way_out.h), which gives the terminal back from the
    // session's place on its list.
    TerminalSession(int modes_fd, int output_fd);
    ~TerminalSession();
    TerminalSession(const TerminalSession&) = delete;
    TerminalSession& operator=(const TerminalSession&) = delete;

    // No echo, no line buffering, no signal, flow-control or CR-to-NL
    // handling of input, no output processing.
    void enter_raw_mode();
    // The terminal modes before the session changed them, if it has a
    // terminal.
    const std::optional<termios>& original_modes() const { return original_; }

    // Sends bytes that change the terminal and keeps the bytes that undo
    // the change. Either may be empty.
    void change(std::string apply, std::string undo);
    // The same for a change whose undo must come after every other's,
    // which could disturb it (xterm's cnorm stops the blink that a cursor
    // shape holds).
    void change_undone_last(std::string apply, std::string undo);
    // Drawing: the bytes go out in one write, which no handled signal
    // can split. Returns 0, or the errno of the refused write.
    int send(std::string_view bytes);

    // Gives the terminal back as it was. Idempotent.
    void restore() noexcept;

    // Readable when a signal has been noted; for poll(2).
    int signal_fd() const;
    // Reads the notes of the handlers. After a stop, raw mode and every
    // change are applied again before the listener hears of it. Returns
    // whether an interrupt was among them.
    bool handle_signals();
    // Told of resizes and continues (after the terminal has been set up
    // again).
    void set_listener(std::function<void(const SignalNotes&)> listener) { listener_ = std::move(listener); }

private:
    struct Change {
        std::string apply;
        std::string undo;
        std::optional<termios> modes;       // set by the change
        std::optional<termios> undo_modes;  // set by its undo
    };

    // What gives the terminal back as the changes stand: their undo bytes,
    // newest first, and the modes from before the first.
    struct Undoing {
        std::string bytes;
        std::optional<termios> modes;
    };

    void reapply();
    Undoing undoing() const;
    // Makes the undo the way out runs, inside the edit that changed the
    // terminal.
    void publish_undo(UndoListEdit& edit, const Undoing& undoing) noexcept;
    void add_change(std::vector<Change>::iterator where, std::string apply, std::string undo);
    int write_all(std::string_view bytes) noexcept;

    int modes_fd_;
    int output_fd_;
    std::optional<termios> original_;
    std::vector<Change> changes_;
    std::function<void(const SignalNotes&)> listener_;
    bool restored_ = false;
};

// Writes all of the bytes, going on after interruptions; what the
// descriptor refuses is lost. Returns 0, or the errno of the refused
// write. Safe in a signal handler.
int write_fully(int fd, std::string_view bytes) noexcept;

}  // namespace qv
