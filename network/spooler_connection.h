// A connection to the user's print spooler through libcups, as every talk
// with it needs: CUPS_SERVER, then client.conf, then the local spooler;
// every wait bounded; never a password asked for, typed, shown or kept.
#pragma once

#include <string>

#include "base/error_code.h"
#include "network/cups_library.h"
#include "network/network_limits.h"
#include "port/wait_clock.h"

namespace qv {

// The deadline of the spooler's answer being waited for, which libcups's
// time-out callback holds it to.
struct SpoolerAnswerWait {
    WaitClock* clock = nullptr;
    std::chrono::milliseconds limit{};
    WaitClock::TimePoint deadline{};
    bool timed_out = false;
    void start() { deadline = clock->now() + limit; }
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

    // One request on the connection, with its answer (nullptr for none):
    // the answer has the transfer limit as a whole, whatever libcups waits
    // for inside it (a 100 Continue, each part of the answer). With a file,
    // its bytes go after the request.
    ipp_t* request(ipp_t* request, const std::string& resource, int file = -1) const;
    // The spooler did not answer within the transfer limit.
    bool timed_out() const { return answer_.timed_out; }
    // The failure for the answer libcups has just given up on or refused.
    ErrorCode last_failure() const;

    // The queue ("NAME", "NAME/INSTANCE", empty for the user's default)
    // as the spooler describes it, the caller's to free with
    // cupsFreeDests; throws the last failure when there is none.
    cups_dest_t* find_queue(const std::string& queue) const;

private:
    // Asks about the queue on this connection, with its limit, and gives
    // the spooler's status for it; throws "Device timeout" when the spooler
    // does not answer, and the spooler's failure when it has no such named
    // queue.
    ipp_status_t expect_answer(const std::string& name) const;

    http_t* http_ = nullptr;
    mutable SpoolerAnswerWait answer_;
};

// Where requests about a queue go: its IPP address on its spooler,
// ipp://localhost:631/printers/NAME, and the resource they are sent to,
// /printers/NAME, the name percent-encoded in both as libcups encodes it
// (a name in UTF-8, or with a "%" of its own, reaches the spooler as it is).
struct QueueAddress {
    std::string uri;
    std::string resource;
};
// Throws FatalError "Device unavailable" for a name too long for an address.
QueueAddress queue_address(const std::string& name);

}  // namespace qv
