// A connection to the user's print spooler through libcups, as every talk
// with it needs: CUPS_SERVER, then client.conf, then the local spooler;
// every wait bounded; never a password asked for, typed, shown or kept.
#pragma once

#include <signal.h>

#include <string>

#include "base/error_code.h"
#include "host/cups_library.h"
#include "host/network_limits.h"
#include "port/wait_clock.h"

namespace qv {

// libcups writes to the spooler with plain send(2), and SIGPIPE would end
// the program; while it talks, the signal is held off, and one raised
// meanwhile is taken back before it is let through.
class PipeSignalHeld {
public:
    PipeSignalHeld();
    ~PipeSignalHeld();
    PipeSignalHeld(const PipeSignalHeld&) = delete;
    PipeSignalHeld& operator=(const PipeSignalHeld&) = delete;

private:
    sigset_t pipe_{};
    sigset_t saved_{};
};

class SpoolerConnection {
public:
    // Finds the spooler's addresses within the lookup limit and connects
    // within the connect limit; each answer then has the transfer limit.
    // Throws FatalError: "Device timeout" for a spooler that does not
    // answer in time, "Device unavailable" for one not there or refusing.
    SpoolerConnection(const NetworkLimits& limits, WaitClock& clock);
    ~SpoolerConnection();

    SpoolerConnection(const SpoolerConnection&) = delete;
    SpoolerConnection& operator=(const SpoolerConnection&) = delete;

    http_t* http() const { return http_; }
    // The spooler did not answer within the transfer limit.
    bool timed_out() const { return timed_out_; }
    // The failure for the answer libcups has just given up on or refused.
    ErrorCode last_failure() const;

    // The queue ("NAME", "NAME/INSTANCE", empty for the user's default)
    // as the spooler describes it, the caller's to free with
    // cupsFreeDests; throws the last failure when there is none.
    cups_dest_t* find_queue(const std::string& queue) const;

private:
    http_t* http_ = nullptr;
    bool timed_out_ = false;
};

// The queue's IPP address on its spooler, ipp://localhost/printers/NAME.
std::string queue_uri(const std::string& name);
// The resource for requests about the queue, /printers/NAME.
std::string queue_resource(const std::string& name);

}  // namespace qv
