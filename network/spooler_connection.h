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

// Where the IPP talk goes: the user's spooler, or a printer itself.
struct IppServer {
    std::string host;  // a name, an address, or the path of a local socket
    int port = 0;
    http_encryption_t encryption = HTTP_ENCRYPTION_IF_REQUESTED;
    // A printer's certificate must pass libcups's check before anything
    // is sent (network/printer_certificate.h).
    bool printer = false;
};

// The spooler the user's CUPS settings name: CUPS_SERVER, client.conf, or
// the local one, with their encryption.
IppServer user_spooler();

// What the spooler said to a request: its status, and its own words.
struct SpoolerStatus {
    ipp_status_t status = IPP_STATUS_OK;
    std::string said;
};

class SpoolerConnection {
public:
    // Finds the server's addresses within the lookup limit and connects
    // within the connect limit; each answer then has the transfer limit.
    // Throws FatalError: "Device timeout" for a server that does not
    // answer in time, "Device unavailable" for one not there or refusing,
    // or a printer whose certificate fails its check.
    SpoolerConnection(const IppServer& server, const NetworkLimits& limits, WaitClock& clock);
    // The user's spooler.
    SpoolerConnection(const NetworkLimits& limits, WaitClock& clock)
        : SpoolerConnection(user_spooler(), limits, clock)
    {
    }
    ~SpoolerConnection();

    SpoolerConnection(const SpoolerConnection&) = delete;
    SpoolerConnection& operator=(const SpoolerConnection&) = delete;

    // One request on the connection, with its answer (nullptr for none):
    // the answer has the transfer limit as a whole, whatever libcups waits
    // for inside it (a 100 Continue, each part of the answer). With a file,
    // its bytes go after the request.
    ipp_t* request(ipp_t* request, const std::string& resource, int file = -1) const;
    // A request whose answer must be a success: throws FatalError with the
    // last failure where none came in time or the server refused it.
    ipp_t* successful_request(ipp_t* request, const std::string& resource) const;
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
    // the spooler's answer for it; throws "Device timeout" when the spooler
    // does not answer, and the spooler's failure when it has no such named
    // queue.
    SpoolerStatus expect_answer(const std::string& name) const;
    // Connects with TLS from the first byte within the limit; false for a
    // server that refused, did not answer in time (timed_out) or failed
    // the handshake.
    bool connect_with_tls(std::chrono::milliseconds limit, std::chrono::milliseconds check);

    // Checks a printer's certificate the first time the connection is
    // encrypted; throws FatalError when it fails.
    void check_certificate_once() const;

    http_t* http_ = nullptr;
    mutable SpoolerAnswerWait answer_;
    std::string printer_host_;  // a printer's, whose certificate is checked; empty for a spooler
    mutable bool certificate_checked_ = false;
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
