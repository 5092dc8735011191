#include "network/whole_job_device.h"

#include <utility>

#include "base/fatal_error.h"
#include "network/print_job.h"
#include "port/ipp_job_state.h"
#include "process/held_signals.h"

namespace qv {

WholeJobDevice::WholeJobDevice(const IppServer& server, const NetworkLimits& limits, WaitClock& clock,
                               JobStateAnswer job_state)
    : job_state_(job_state)
{
    const SignalsHeld pipe_signal(Held::Pipe);
    connection_ = std::make_unique<SpoolerConnection>(server, limits, clock);
}

WholeJobDevice::~WholeJobDevice() { close(); }

void WholeJobDevice::send_jobs_to(QueueAddress address, std::string format)
{
    address_ = std::move(address);
    format_ = std::move(format);
}

void WholeJobDevice::close() noexcept
{
    // libcups writes to the server with plain send(2), closing too.
    const SignalsHeld pipe_signal(Held::Pipe);
    connection_.reset();
    job_bytes_.clear();
}

void WholeJobDevice::fail(ErrorCode code)
{
    close();
    port_failed(code);
}

void WholeJobDevice::write_byte(std::uint8_t byte)
{
    if (!connection_)
        port_failed(ErrorCode::DeviceUnavailable);
    job_bytes_.push_back(static_cast<char>(byte));
}

void WholeJobDevice::finish()
{
    if (!connection_)
        return;
    const SignalsHeld pipe_signal(Held::Pipe);
    PrintJobAnswer answer;
    try {
        answer = print_whole_job(*connection_, address_.uri, address_.resource, format_.c_str(), job_bytes_);
    } catch (const FatalError&) {
        close();
        throw;
    }
    if (answer.failed)
        fail(connection_->last_failure());
    if (job_state_ == JobStateAnswer::Checked && answer.job_state)
        if (const auto failure = job_state_failure(*answer.job_state))
            fail(*failure);
    close();
}

}  // namespace qv
