// A network printer behind the parallel port: one raw TCP connection per
// command, the AppSocket (JetDirect) convention, with every wait bounded.
#pragma once

#include <netdb.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "base/error_code.h"
#include "process/host_clock.h"
#include "network/network_limits.h"
#include "port/answering_port.h"
#include "port/open_port.h"

namespace qv {

// getaddrinfo(3) as the device calls it; tests put a stand-in here, since
// they must not ask a name server.
using AddressLookup =
    std::function<int(const std::string& host, const std::string& service, addrinfo** result)>;
AddressLookup host_address_lookup();

class SocketDevice final : public ByteDevice {
public:
    // Connects to the printer, or throws FatalError. Nothing is written.
    SocketDevice(const std::string& host, std::uint16_t port,
                 NetworkLimits limits = host_network_limits(),
                 AddressLookup lookup = host_address_lookup(), WaitClock& clock = host_clock());
    ~SocketDevice() override;

    SocketDevice(const SocketDevice&) = delete;
    SocketDevice& operator=(const SocketDevice&) = delete;

    // Hands the byte to the connection at once; waits at most the transfer
    // limit for room in it.
    void write_byte(std::uint8_t byte) override;
    // Ends the command: the printer has taken every byte once it closes its
    // side of the connection after ours, within the transfer limit.
    void finish() override;
    // After the last byte of a job that is answered: closes our sending
    // side, which tells the printer the job is complete (its answers still
    // come back on the connection). Throws FatalError when it cannot.
    void end_job();
    // After the last byte of a job: feeds what the printer sends back on
    // the same connection, for at most the transfer limit. A printer that
    // closes the connection without a word is Closed; one that resets it
    // before it has said anything fails (FatalError "Device I/O error").
    ListenEnd listen(const AnswerFeed& feed);
    void close() noexcept override;

private:
    [[noreturn]] void fail(ErrorCode code);

    int fd_ = -1;
    NetworkLimits limits_;
    WaitClock& clock_;
    bool finished_ = false;
    bool job_ended_ = false;  // our sending side is closed, the answers still come
};

}  // namespace qv
