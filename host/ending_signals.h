// The signals that end the program from outside, and holding them off
// while a command is on its way to the printer: a command is never cut in
// half, so the printer never keeps half an escape sequence.
#pragma once

#include <signal.h>

#include <array>

namespace qv {

// Signals whose default action ends the program. The terminal session's
// handler gives the terminal back and lets the signal go on.
inline constexpr std::array kEndingSignals{SIGHUP, SIGTERM, SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2};

// While one lives, the ending signals wait (the kernel keeps them pending;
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

}  // namespace qv
