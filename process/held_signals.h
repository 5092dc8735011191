// Holding the ending signals off while a job's bytes are on their way to
// the printer: a command is never cut in half, so the printer never keeps
// half an escape sequence. A name lookup, a connect or an opening hands
// over no byte, and is never held.
#pragma once

#include <memory>
#include <optional>

namespace qv {

// What a hold keeps waiting.
enum class Held {
    // The ending signals (process/way_out.h) and SIGINT: in the menu SIGINT
    // is only a note for the key wait, which can wait as well; with no menu
    // (--status) it ends the program.
    Ending,
    // SIGPIPE alone: libcups writes to the spooler with plain send(2), and
    // its broken connection must not end the program.
    Pipe,
};

// While one lives, the signals it holds wait (the kernel keeps them
// pending; a second of the same kind adds nothing). Holds nest, in any
// order of ending: the signals are let through when the last hold of this
// thread that covers them ends, and the mask is then as it was before the
// first. One that came meanwhile then ends the program at once; the
// command's own bounds (the printer's byte limit, the serial handshake
// time-outs) are what bound the wait. A SIGPIPE the program raised on
// itself (a write to a closed connection) is taken back: it is a failed
// write, which the command reports, not a request to end. One sent from
// outside still ends the program.
class SignalsHeld {
public:
    explicit SignalsHeld(Held held);
    ~SignalsHeld();
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    Held held_;
};

// A port whose bytes go out whole: the ending signals are held from the
// first byte handed over (sending) until the port is closed and given back,
// or until the job is out whole (let_go). Opening is not held: an ending
// signal there ends the program at once, with what it holds given back by
// the way out.
template <class Port>
class HeldOpen {
public:
    template <class Open>
    explicit HeldOpen(const Open& open) : port_(open())
    {
    }

    // The port, for handing bytes over.
    Port& sending()
    {
        if (!held_)
            held_.emplace(Held::Ending);
        return *port_;
    }
    // The port, for anything that hands over no byte.
    Port* operator->() const { return port_.get(); }
    // The job is out whole: a signal may end the program from here on,
    // while the port is still open (the way out gives it back).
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
    // Declared first: let go only after the port has closed.
    std::optional<SignalsHeld> held_;
    std::unique_ptr<Port> port_;
};

}  // namespace qv
