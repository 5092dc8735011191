// A print queue of the system's spooler behind the parallel port: each
// command becomes one raw job, through libcups, with the user's own spooler
// settings (CUPS_SERVER, client.conf, lpoptions' default queue).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/error_code.h"
#include "process/host_clock.h"
#include "network/network_limits.h"
#include "network/spooler_connection.h"
#include "port/open_port.h"

namespace qv {

class PrintQueueDevice final : public ByteDevice {
public:
    // Connects to the spooler and finds the queue ("NAME" or
    // "NAME/INSTANCE"; empty for the user's default), or throws FatalError.
    // A queue that is stopped or refuses jobs fails here, before any job
    // exists.
    explicit PrintQueueDevice(const std::string& queue, NetworkLimits limits = host_network_limits(),
                              WaitClock& clock = host_clock());
    ~PrintQueueDevice() override;

    PrintQueueDevice(const PrintQueueDevice&) = delete;
    PrintQueueDevice& operator=(const PrintQueueDevice&) = delete;

    // Keeps the byte for the job: a job is printed whole or not at all, so
    // the spooler gets the command in one piece.
    void write_byte(std::uint8_t byte) override;
    // Hands the command to the spooler as one job, in one request: the job
    // exists with all its bytes, or not at all.
    void finish() override;
    // Anything not finished is dropped; no job is ever left open.
    void close() noexcept override;

private:
    // Where the queue's jobs go; it must exist and take jobs now.
    QueueAddress ready_queue(const std::string& queue);
    [[noreturn]] void fail(ErrorCode code);

    std::unique_ptr<SpoolerConnection> spooler_;
    QueueAddress queue_;
    std::string job_bytes_;
};

}  // namespace qv
