// A command that goes as one whole Print-Job over IPP, to a print queue's
// spooler or straight to an IPP printer: its bytes are kept until the
// command ends, then sent in the job's one request, so the job exists with
// all its bytes or not at all.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/error_code.h"
#include "network/network_limits.h"
#include "network/spooler_connection.h"
#include "port/open_port.h"
#include "port/wait_clock.h"

namespace qv {

// Whether the job-state of the Print-Job's answer can tell a failure: a
// printer's is the job in the printer itself; a spooler's is only its place
// in the queue.
enum class JobStateAnswer { Ignored, Checked };

class WholeJobDevice : public ByteDevice {
public:
    ~WholeJobDevice() override;

    WholeJobDevice(const WholeJobDevice&) = delete;
    WholeJobDevice& operator=(const WholeJobDevice&) = delete;

    // Keeps the byte for the job.
    void write_byte(std::uint8_t byte) override;
    // Sends the command as one Print-Job; a server that refuses or drops
    // it, or a printer whose answer says the job stopped or was dropped,
    // gives the usual failure.
    void finish() override;
    // Anything not finished is dropped; no job is ever left open.
    void close() noexcept override;

protected:
    // Connects to the server, or throws FatalError. A device whose own
    // constructor throws after this is closed by this class.
    WholeJobDevice(const IppServer& server, const NetworkLimits& limits, WaitClock& clock,
                   JobStateAnswer job_state);

    const SpoolerConnection& connection() const { return *connection_; }
    // Where the jobs go and as which document format, once the device has
    // found the destination ready.
    void send_jobs_to(QueueAddress address, std::string format);

private:
    [[noreturn]] void fail(ErrorCode code);

    std::unique_ptr<SpoolerConnection> connection_;
    JobStateAnswer job_state_;
    QueueAddress address_;
    std::string format_;
    std::string job_bytes_;
};

}  // namespace qv
