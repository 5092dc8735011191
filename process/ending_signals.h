// The signals that end the program from outside, and holding them off
// while a command is on its way to the printer: a command is never cut in
// half, so the printer never keeps half an escape sequence.
#pragma once

#include <signal.h>

#include <array>
#include <memory>
#include <optional>

namespace qv {

// Signals whose default action ends the program. The terminal session's
// handler gives the terminal back and lets the signal go on.
inline constexpr std::array kEndingSignals{SIGHUP, SIGTERM, SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2};

// While one lives, the ending signals and SIGINT wait (the kernel keeps them pending;
// a second of the same kind adds nothing). Its end lets them through, and
// one that came meanwhile then ends the program at once. The command's own
// bounds (the printer's byte limit, the serial handshake time-outs) are
// what bound the wait. A SIGPIPE the program raised on itself (a library
// writing to a closed connection) is taken back: it is a failed write,
// which the command reports, not a request to end.
class EndingSignalsHeld {
public:
    EndingSignalsHeld();
    ~EndingSignalsHeld();
    EndingSignalsHeld(const EndingSignalsHeld&) = delete;
    EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

private:
    sigset_t saved_{};
};

// While one lives, SIGPIPE alone waits: libcups writes to the spooler
// with plain send(2), and its broken connection must not end the program.
// The same taking back of the program's own SIGPIPE at its end.
class PipeSignalHeld {
public:
    PipeSignalHeld();
    ~PipeSignalHeld();
    PipeSignalHeld(const PipeSignalHeld&) = delete;
    PipeSignalHeld& operator=(const PipeSignalHeld&) = delete;

private:
    sigset_t saved_{};
};

// Without a terminal session (--status): an ending signal or SIGINT gives
// the published device back (process/device_undo.h), then ends the program as
// it would have, with the signal's own status. While one lives.
class EndingGivesDeviceBack {
public:
    EndingGivesDeviceBack();
    ~EndingGivesDeviceBack();
    EndingGivesDeviceBack(const EndingGivesDeviceBack&) = delete;
    EndingGivesDeviceBack& operator=(const EndingGivesDeviceBack&) = delete;
};

// A port with the ending signals held off from before it opens until it
// is closed and given back, or until the job is out whole (let_go): a
// command goes out whole or fails within its own limits, and only then may
// a signal end the program.
template <class Port>
class HeldOpen {
public:
    template <class Open>
    explicit HeldOpen(const Open& open) : port_(open())
    {
    }

    Port* operator->() const { return port_.get(); }
    // The job is out whole: a signal may end the program from here on,
    // while the port is still open (its published undo gives it back).
    void let_go() noexcept { held_.reset(); }
    void close() noexcept
    {
        if (port_) {
            port_->close();
            port_.reset();
        }
        held_.reset();
    }

private:
    // Declared first: taken before the port opens, let go after it closes.
    std::optional<EndingSignalsHeld> held_{std::in_place};
    std::unique_ptr<Port> port_;
};

}  // namespace qv
