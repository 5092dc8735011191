#include "terminal/terminal_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "process/device_undo.h"
#include "process/ending_signals.h"

namespace qv {

namespace {

// Signals that only leave a note: the key wait acts on them.
constexpr std::array kNotedSignals{SIGINT, SIGWINCH, SIGCONT};
// The ending signals (process/ending_signals.h) and the crashes end the
// program: the terminal and a held device are given back first, then the
// signal goes on (with a core for the crashes).
// The program's own faults; they cannot wait, so they are never held off.
constexpr std::array kCrashSignals{SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};
constexpr int kLastSignal = 64;

// Everything a signal handler may touch, in one place. The handlers run
// only async-signal-safe calls on it: write(2), tcsetattr(3), sigaction(2)
// and raise(3). The restore bytes are made ready before they are needed.
struct SignalState {
    bool installed = false;
    int wake_read = -1;
    int wake_write = -1;
    volatile sig_atomic_t interrupted = 0;
    volatile sig_atomic_t resized = 0;
    volatile sig_atomic_t continued = 0;

    volatile sig_atomic_t armed = 0;  // the restore below is still owed
    int output_fd = -1;
    std::array<char, 4096> restore_bytes{};
    std::size_t restore_size = 0;
    int modes_fd = -1;
    bool has_modes = false;
    termios modes{};

    std::array<struct sigaction, kLastSignal + 1> previous{};
    std::array<bool, kLastSignal + 1> handled{};
};

SignalState signal_state;

void emergency_restore() noexcept
{
    SignalState& state = signal_state;
    if (!state.armed)
        return;
    state.armed = 0;
    if (state.output_fd >= 0)
        write_fully(state.output_fd, std::string_view(state.restore_bytes.data(), state.restore_size));
    if (state.has_modes)
        ::tcsetattr(state.modes_fd, TCSADRAIN, &state.modes);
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

void on_ending_signal(int signal_number)
{
    run_published_device_undo();
    emergency_restore();
    // The action that was there before the session (the default, as a
    // rule) decides how the process ends, and the exit status says so.
    ::sigaction(signal_number, &signal_state.previous[signal_number], nullptr);
    sigset_t just_this;
    ::sigemptyset(&just_this);
    ::sigaddset(&just_this, signal_number);
    ::sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
    ::raise(signal_number);
}

void on_stop_signal(int signal_number)
{
    const int saved_errno = errno;
    const bool was_armed = signal_state.armed;
    emergency_restore();
    struct sigaction ours {};
    ::sigaction(signal_number, &signal_state.previous[signal_number], &ours);
    sigset_t just_this;
    ::sigemptyset(&just_this);
    ::sigaddset(&just_this, signal_number);
    ::sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
    ::raise(signal_number);
    // Continued: the key wait sets the terminal up again.
    ::sigprocmask(SIG_BLOCK, &just_this, nullptr);
    ::sigaction(signal_number, &ours, nullptr);
    signal_state.armed = was_armed;
    signal_state.continued = 1;
    wake();
    errno = saved_errno;
}

void install(int signal_number, void (*handler)(int), int flags)
{
    struct sigaction previous {};
    ::sigaction(signal_number, nullptr, &previous);
    // An ignored signal (nohup, a background job) stays ignored.
    if (previous.sa_handler == SIG_IGN && !(previous.sa_flags & SA_SIGINFO))
        return;
    struct sigaction action {};
    action.sa_handler = handler;
    ::sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    ::sigaction(signal_number, &action, nullptr);
    signal_state.previous[signal_number] = previous;
    signal_state.handled[signal_number] = true;
}

void install_handlers()
{
    SignalState& state = signal_state;
    if (state.installed)
        return;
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
        install(signal_number, on_noted_signal, SA_RESTART);
    for (int signal_number : kEndingSignals)
        install(signal_number, on_ending_signal, SA_RESTART);
    for (int signal_number : kCrashSignals)
        install(signal_number, on_ending_signal, SA_RESTART);
    install(SIGTSTP, on_stop_signal, SA_RESTART);
    state.installed = true;
}

void uninstall_handlers() noexcept
{
    SignalState& state = signal_state;
    if (!state.installed)
        return;
    for (int signal_number = 1; signal_number <= kLastSignal; ++signal_number)
        if (state.handled[signal_number])
            ::sigaction(signal_number, &state.previous[signal_number], nullptr);
    state.handled.fill(false);
    ::close(state.wake_read);
    ::close(state.wake_write);
    state.wake_read = state.wake_write = -1;
    state.installed = false;
}

// Holds off the handled signals while the handlers' data or the terminal
// is half changed.
class SignalBlock {
public:
    SignalBlock()
    {
        sigset_t all;
        ::sigemptyset(&all);
        for (int signal_number : kNotedSignals)
            ::sigaddset(&all, signal_number);
        for (int signal_number : kEndingSignals)
            ::sigaddset(&all, signal_number);
        ::sigaddset(&all, SIGTSTP);
        ::sigprocmask(SIG_BLOCK, &all, &saved_);
    }
    ~SignalBlock() { ::sigprocmask(SIG_SETMASK, &saved_, nullptr); }
    SignalBlock(const SignalBlock&) = delete;
    SignalBlock& operator=(const SignalBlock&) = delete;

private:
    sigset_t saved_{};
};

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
    const SignalBlock block;
    install_handlers();
    publish_emergency_restore();
}

TerminalSession::~TerminalSession() { restore(); }

void TerminalSession::enter_raw_mode()
{
    if (!original_)
        return;
    const SignalBlock block;
    Change change{{}, {}, raw_modes(*original_), *original_};
    ::tcsetattr(modes_fd_, TCSANOW, &*change.modes);
    changes_.push_back(std::move(change));
    publish_emergency_restore();
}

void TerminalSession::change(std::string apply, std::string undo)
{
    if (output_fd_ < 0 || restored_)
        return;
    const SignalBlock block;
    write_all(apply);
    changes_.push_back(Change{std::move(apply), std::move(undo), std::nullopt, std::nullopt});
    publish_emergency_restore();
}

int TerminalSession::send(std::string_view bytes)
{
    // Once given back, the terminal is the shell's again.
    if (output_fd_ < 0 || bytes.empty() || restored_)
        return 0;
    const SignalBlock block;
    return write_all(bytes);
}

void TerminalSession::reapply()
{
    const SignalBlock block;
    std::string bytes;
    for (const Change& change : changes_) {
        if (change.modes) {
            write_all(bytes);
            bytes.clear();
            ::tcsetattr(modes_fd_, TCSANOW, &*change.modes);
        }
        bytes += change.apply;
    }
    write_all(bytes);
    publish_emergency_restore();
}

void TerminalSession::restore() noexcept
{
    if (restored_)
        return;
    restored_ = true;
    const SignalBlock block;
    signal_state.armed = 0;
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
        const SignalBlock block;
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

void TerminalSession::publish_emergency_restore()
{
    // Called with the signals held off.
    SignalState& state = signal_state;
    std::string bytes;
    bool has_modes = false;
    termios modes{};
    for (auto change = changes_.rbegin(); change != changes_.rend(); ++change) {
        bytes += change->undo;
        if (change->undo_modes) {
            has_modes = true;
            modes = *change->undo_modes;
        }
    }
    state.armed = 0;
    state.output_fd = output_fd_;
    state.restore_size = std::min(bytes.size(), state.restore_bytes.size());
    std::memcpy(state.restore_bytes.data(), bytes.data(), state.restore_size);
    state.modes_fd = modes_fd_;
    state.has_modes = has_modes;
    state.modes = modes;
    state.armed = !restored_ && (has_modes || !bytes.empty());
}

int TerminalSession::write_all(std::string_view bytes) noexcept
{
    return output_fd_ >= 0 ? write_fully(output_fd_, bytes) : 0;
}

}  // namespace qv
