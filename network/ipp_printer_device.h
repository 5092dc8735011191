// An IPP printer behind the parallel port, reached straight, with no
// spooler between: each command becomes one Print-Job of its own, sent as
// PCL where the printer lists it, else as plain bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "network/network_limits.h"
#include "network/spooler_connection.h"
#include "port/open_port.h"
#include "port/port_map.h"
#include "process/host_clock.h"

namespace qv {

class IppPrinterDevice final : public ByteDevice {
public:
    // Connects to the printer (its certificate checked) and asks it what it
    // takes, or throws FatalError: "Device timeout" for a printer that is
    // stopped or takes no jobs, "Device unavailable" for one that takes
    // neither format, with the formats it does take on a line of its own.
    explicit IppPrinterDevice(const PortTarget& printer, NetworkLimits limits = host_network_limits(),
                              WaitClock& clock = host_clock());
    ~IppPrinterDevice() override;

    IppPrinterDevice(const IppPrinterDevice&) = delete;
    IppPrinterDevice& operator=(const IppPrinterDevice&) = delete;

    // Keeps the byte for the job, which goes whole.
    void write_byte(std::uint8_t byte) override;
    // Sends the command as one Print-Job; a printer that refuses or drops
    // it gives the usual failure.
    void finish() override;
    void close() noexcept override;

private:
    // The format to send as, once the printer has said it is ready.
    std::string ready_format();
    [[noreturn]] void fail(ErrorCode code);

    std::unique_ptr<SpoolerConnection> printer_;
    std::string uri_;
    std::string resource_;
    std::string format_;
    std::string job_bytes_;
};

}  // namespace qv
