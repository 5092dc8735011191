#include "terminal/terminal_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "process/signals_blocked.h"
#include "process/way_out.h"

namespace qv {

namespace {

// Signals that only leave a note: the key wait acts on them. The signals
// that end the program are the way out's (process/way_out.h), which gives
// the terminal back from the session's place on its list.
constexpr std::array kNotedSignals{SIGINT, SIGWINCH, SIGCONT};

// What gives the terminal back from a handler, made ready before it is
// needed: the undo bytes of every change, then the modes from before.
struct TerminalUndo {
    int output_fd = -1;
    std::array<char, 4096> bytes{};
    std::size_t size = 0;
    int modes_fd = -1;
    bool has_modes = false;
    termios modes{};
};

// Read by the way out and by the stop's handler, changed only inside an
// UndoListEdit.
TerminalUndo terminal_undo;

// The notes of the handlers and what they need, in one place. The handlers
// run only async-signal-safe calls: write(2), tcsetattr(3), sigaction(2)
// and raise(3).
struct SignalState {
    bool installed = false;
    int wake_read = -1;
    int wake_write = -1;
    volatile sig_atomic_t interrupted = 0;
    volatile sig_atomic_t resized = 0;
    volatile sig_atomic_t continued = 0;

    std::array<struct sigaction, kLastSignal + 1> previous{};
    std::array<bool, kLastSignal + 1> handled{};
};

SignalState signal_state;

void give_terminal_back(const void* data) noexcept
{
    const auto& undo = *static_cast<const TerminalUndo*>(data);
    if (undo.output_fd >= 0)
        write_fully(undo.output_fd, std::string_view(undo.bytes.data(), undo.size));
    if (undo.has_modes)
        ::tcsetattr(undo.modes_fd, TCSADRAIN, &undo.modes);
}

// The session's handlers share the notes and the wake-up with each other,
// and the stop's shares the terminal's undo with the way out: each has all
// of them in its mask, and all are held off while the notes are read or
// the handlers installed or taken away.
sigset_t session_signals()
{
    sigset_t set;
    ::sigemptyset(&set);
    for (int signal_number : kNotedSignals)
        ::sigaddset(&set, signal_number);
    add_way_out_signals(set);  // SIGTSTP among them
    return set;
}

void wake() noexcept
{
    const int saved_errno = errno;
    const char byte = 1;
    // A full pipe already holds a wake-up.
    if (signal_state.wake_write >= 0 && ::write(signal_state.wake_write, &byte, 1) < 0) {
    }
    errno = saved_errno;
}

void on_noted_signal(int signal_number)
{
    switch (signal_number) {
    case SIGINT:
        signal_state.interrupted = 1;
        break;
    case SIGWINCH:
        signal_state.resized = 1;
        break;
    case SIGCONT:
        signal_state.continued = 1;
        break;
    }
    wake();
}

void on_stop_signal(int signal_number)
{
    const int saved_errno = errno;
    // The terminal is the shell's while we are stopped; the undo stays
    // owed, for the way out after the continue.
    run_undo_for_a_stop(UndoSlot::Terminal);
    struct sigaction ours {};
    ::sigaction(signal_number, &signal_state.previous[signal_number], &ours);
    sigset_t just_this;
    ::sigemptyset(&just_this);
    ::sigaddset(&just_this, signal_number);
    ::pthread_sigmask(SIG_UNBLOCK, &just_this, nullptr);
    ::raise(signal_number);
    // Continued: the key wait sets the terminal up again.
    ::pthread_sigmask(SIG_BLOCK, &just_this, nullptr);
    ::sigaction(signal_number, &ours, nullptr);
    signal_state.continued = 1;
    wake();
    errno = saved_errno;
}

void install(int signal_number, void (*handler)(int))
{
    struct sigaction previous {};
    ::sigaction(signal_number, nullptr, &previous);
    // An ignored signal (nohup, a background job) stays ignored.
    if (previous.sa_handler == SIG_IGN && !(previous.sa_flags & SA_SIGINFO))
        return;
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_mask = session_signals();
    action.sa_flags = SA_RESTART;
    ::sigaction(signal_number, &action, nullptr);
    signal_state.previous[signal_number] = previous;
    signal_state.handled[signal_number] = true;
}

void install_handlers()
{
    SignalState& state = signal_state;
    if (state.installed)
        return;
    const SignalsBlocked block(session_signals());
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
        state.wake_read = fds[0];
        state.wake_write = fds[1];
    }
    state.interrupted = 0;
    state.resized = 0;
    state.continued = 0;
    state.handled.fill(false);
    for (int signal_number : kNotedSignals)
        install(signal_number, on_noted_signal);
    install(SIGTSTP, on_stop_signal);
    state.installed = true;
}

void uninstall_handlers() noexcept
{
    SignalState& state = signal_state;
    if (!state.installed)
        return;
    const SignalsBlocked block(session_signals());
    for (int signal_number = 1; signal_number <= kLastSignal; ++signal_number)
        if (state.handled[signal_number])
            ::sigaction(signal_number, &state.previous[signal_number], nullptr);
    state.handled.fill(false);
    ::close(state.wake_read);
    ::close(state.wake_write);
    state.wake_read = state.wake_write = -1;
    state.installed = false;
}

termios raw_modes(termios modes)
{
    modes.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    modes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
    return modes;
}

}  // namespace

int write_fully(int fd, std::string_view bytes) noexcept
{
    while (!bytes.empty()) {
        const ssize_t done = ::write(fd, bytes.data(), bytes.size());
        if (done < 0) {
            const int refused = errno;
            if (refused == EINTR)
                continue;
            // A descriptor left non-blocking by someone else: wait a
            // little for room, but never for ever.
            pollfd writable{fd, POLLOUT, 0};
            if (refused == EAGAIN && ::poll(&writable, 1, 1000) > 0)
                continue;
            return refused;
        }
        bytes.remove_prefix(static_cast<std::size_t>(done));
    }
    return 0;
}

TerminalSession::TerminalSession(int modes_fd, int output_fd) : modes_fd_(modes_fd), output_fd_(output_fd)
{
    if (modes_fd_ >= 0) {
        termios modes{};
        if (::tcgetattr(modes_fd_, &modes) == 0)
            original_ = modes;
        else
            modes_fd_ = -1;
    }
    install_handlers();
}

TerminalSession::~TerminalSession() { restore(); }

// Each change is made inside the edit that puts its undo on the list: a
// way out on any thread sees the terminal and its undo agree.
void TerminalSession::enter_raw_mode()
{
    if (!original_ || restored_)
        return;
    Change change{{}, {}, raw_modes(*original_), *original_};
    changes_.push_back(change);
    const Undoing ready = undoing();
    UndoListEdit edit;
    ::tcsetattr(modes_fd_, TCSANOW, &*change.modes);
    publish_undo(edit, ready);
}

void TerminalSession::change(std::string apply, std::string undo)
{
    add_change(changes_.end(), std::move(apply), std::move(undo));
}

void TerminalSession::change_undone_last(std::string apply, std::string undo)
{
    add_change(changes_.begin(), std::move(apply), std::move(undo));
}

void TerminalSession::add_change(std::vector<Change>::iterator where, std::string apply, std::string undo)
{
    if (output_fd_ < 0 || restored_)
        return;
    changes_.insert(where, Change{apply, std::move(undo), std::nullopt, std::nullopt});
    const Undoing ready = undoing();
    UndoListEdit edit;
    write_all(apply);
    publish_undo(edit, ready);
}

int TerminalSession::send(std::string_view bytes)
{
    // Once given back, the terminal is the shell's again.
    if (output_fd_ < 0 || bytes.empty() || restored_)
        return 0;
    // No way out can put its undo bytes in the middle of a sequence.
    const UndoListEdit edit;
    return write_all(bytes);
}

void TerminalSession::reapply()
{
    std::string bytes;
    const UndoListEdit edit;
    for (const Change& change : changes_) {
        if (change.modes) {
            write_all(bytes);
            bytes.clear();
            ::tcsetattr(modes_fd_, TCSANOW, &*change.modes);
        }
        bytes += change.apply;
    }
    write_all(bytes);
}

void TerminalSession::restore() noexcept
{
    if (restored_)
        return;
    restored_ = true;
    {
        // Given back, and only then off the list; a way out on another
        // thread waits for the end of it.
        UndoListEdit edit;
        std::string bytes;
        for (auto change = changes_.rbegin(); change != changes_.rend(); ++change) {
            bytes += change->undo;
            if (change->undo_modes) {
                write_all(bytes);
                bytes.clear();
                ::tcsetattr(modes_fd_, TCSADRAIN, &*change->undo_modes);
            }
        }
        write_all(bytes);
        edit.withdraw(UndoSlot::Terminal);
    }
    changes_.clear();
    uninstall_handlers();
}

int TerminalSession::signal_fd() const { return signal_state.wake_read; }

bool TerminalSession::handle_signals()
{
    char drained[64];
    while (signal_state.wake_read >= 0 && ::read(signal_state.wake_read, drained, sizeof drained) > 0) {
    }
    SignalNotes notes;
    {
        const SignalsBlocked block(session_signals());
        notes.interrupted = signal_state.interrupted;
        notes.resized = signal_state.resized;
        notes.continued = signal_state.continued;
        signal_state.interrupted = 0;
        signal_state.resized = 0;
        signal_state.continued = 0;
    }
    if (notes.continued && !restored_)
        reapply();
    if ((notes.resized || notes.continued) && listener_)
        listener_(notes);
    return notes.interrupted;
}

TerminalSession::Undoing TerminalSession::undoing() const
{
    Undoing undoing;
    for (auto change = changes_.rbegin(); change != changes_.rend(); ++change) {
        undoing.bytes += change->undo;
        if (change->undo_modes)
            undoing.modes = change->undo_modes;
    }
    return undoing;
}

void TerminalSession::publish_undo(UndoListEdit& edit, const Undoing& undoing) noexcept
{
    TerminalUndo& undo = terminal_undo;
    undo.output_fd = output_fd_;
    undo.size = std::min(undoing.bytes.size(), undo.bytes.size());
    std::memcpy(undo.bytes.data(), undoing.bytes.data(), undo.size);
    undo.modes_fd = modes_fd_;
    undo.has_modes = undoing.modes.has_value();
    undo.modes = undoing.modes.value_or(termios{});
    if (undo.has_modes || undo.size > 0)
        edit.put(UndoSlot::Terminal, Undo{give_terminal_back, &terminal_undo});
    else
        edit.withdraw(UndoSlot::Terminal);
}

int TerminalSession::write_all(std::string_view bytes) noexcept
{
    return output_fd_ >= 0 ? write_fully(output_fd_, bytes) : 0;
}

}  // namespace qv
