// A print queue of the system's spooler behind the parallel port: each
// command becomes one raw job, through libcups, with the user's own spooler
// settings (CUPS_SERVER, client.conf, lpoptions' default queue).
#pragma once

#include <string>

#include "network/network_limits.h"
#include "network/whole_job_device.h"
#include "process/host_clock.h"

namespace qv {

class PrintQueueDevice final : public WholeJobDevice {
public:
    // Connects to the spooler and finds the queue ("NAME" or
    // "NAME/INSTANCE"; empty for the user's default), or throws FatalError.
    // A queue that is stopped or refuses jobs fails here, before any job
    // exists.
    explicit PrintQueueDevice(const std::string& queue, NetworkLimits limits = host_network_limits(),
                              WaitClock& clock = host_clock());

private:
    // Where the queue's jobs go; it must exist and take jobs now.
    QueueAddress ready_queue(const std::string& queue) const;
};

}  // namespace qv
