// An IPP printer behind the parallel port, reached straight, with no
// spooler between: each command becomes one Print-Job of its own, sent as
// PCL where the printer lists it, else as plain bytes.
#pragma once

#include <string>

#include "network/network_limits.h"
#include "network/whole_job_device.h"
#include "port/port_map.h"
#include "process/host_clock.h"

namespace qv {

class IppPrinterDevice final : public WholeJobDevice {
public:
    // Connects to the printer (its certificate checked) and asks it what it
    // takes, or throws FatalError: "Device timeout" for a printer that is
    // stopped or takes no jobs, "Device unavailable" for one that takes
    // neither format, with the formats it does take on a line of its own.
    explicit IppPrinterDevice(const PortTarget& printer, NetworkLimits limits = host_network_limits(),
                              WaitClock& clock = host_clock());

private:
    // The format to send as, once the printer has said it is ready.
    std::string ready_format(const QueueAddress& printer) const;
};

}  // namespace qv
