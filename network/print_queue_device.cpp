#include "network/print_queue_device.h"

#include <cstring>

#include "base/fatal_error.h"
#include "network/cups_library.h"
#include "network/print_job.h"
#include "process/held_signals.h"
#include "network/spooler_connection.h"
#include "port/ipp_printer_state.h"
#include "port/open_failure.h"

namespace qv {

PrintQueueDevice::PrintQueueDevice(const std::string& queue, NetworkLimits limits, WaitClock& clock)
{
    const SignalsHeld pipe_signal(Held::Pipe);
    spooler_ = std::make_unique<SpoolerConnection>(limits, clock);
    queue_ = ready_queue(queue);
}

QueueAddress PrintQueueDevice::ready_queue(const std::string& queue)
{
    const CupsLibrary& cups = cups_library();
    cups_dest_t* dest = spooler_->find_queue(queue);
    const std::string found = dest->name;
    const char* state = cups.cupsGetOption("printer-state", dest->num_options, dest->options);
    const char* accepting = cups.cupsGetOption("printer-is-accepting-jobs", dest->num_options, dest->options);
    const bool stopped = state && state == std::to_string(ipp_number(IppPrinterState::Stopped));
    const bool ready = !stopped && !(accepting && std::strcmp(accepting, "false") == 0);
    cups.cupsFreeDests(1, dest);
    // A job sent now would wait in the queue for as long as it is stopped.
    if (!ready)
        open_failed(ErrorCode::DeviceTimeout, OpenCause::QueueNotReady);
    return queue_address(found);
}

PrintQueueDevice::~PrintQueueDevice() { close(); }

void PrintQueueDevice::close() noexcept
{
    const SignalsHeld pipe_signal(Held::Pipe);
    spooler_.reset();
    job_bytes_.clear();
}

void PrintQueueDevice::fail(ErrorCode code)
{
    close();
    port_failed(code);
}

void PrintQueueDevice::write_byte(std::uint8_t byte)
{
    if (!spooler_)
        port_failed(ErrorCode::DeviceUnavailable);
    job_bytes_.push_back(static_cast<char>(byte));
}

void PrintQueueDevice::finish()
{
    if (!spooler_)
        return;
    const SignalsHeld pipe_signal(Held::Pipe);
    // Raw, and without the queue's own options: copies=2 from the user's
    // lpoptions would send every command twice.
    PrintJobAnswer answer;
    try {
        answer = print_whole_job(*spooler_, queue_.uri, queue_.resource, CUPS_FORMAT_RAW, job_bytes_);
    } catch (const FatalError&) {
        close();
        throw;
    }
    if (answer.failed)
        fail(spooler_->last_failure());
    close();
}

}  // namespace qv
