#include "network/print_queue_device.h"

#include <cstring>
#include <optional>

#include "base/fatal_error.h"
#include "network/cups_library.h"
#include "network/job_document.h"
#include "process/held_signals.h"
#include "network/spooler_connection.h"
#include "port/ipp_printer_state.h"
#include "port/open_failure.h"

namespace qv {

namespace {

constexpr const char* kJobName = "quorvantelle";

}  // namespace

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
    const CupsLibrary& cups = cups_library();
    if (!spooler_)
        return;
    const SignalsHeld pipe_signal(Held::Pipe);

    std::optional<JobDocument> document;
    try {
        document.emplace(job_bytes_);
    } catch (const FatalError&) {
        close();
        throw;
    }

    ipp_t* request = cups.ippNewRequest(IPP_OP_PRINT_JOB);
    cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, queue_.uri.c_str());
    cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cups.cupsUser());
    cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, kJobName);
    cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr, CUPS_FORMAT_RAW);
    // The queue's own options are left out on purpose: copies=2 from the
    // user's lpoptions would send every command twice.
    // One Print-Job request carries the whole document: the spooler makes
    // the job only once all of it has arrived, so a connection that breaks
    // or runs out of time on the way leaves no job at all, and there is no
    // half-made job to cancel. A job whose answer alone is lost is whole
    // and prints.
    ipp_t* response = spooler_->request(request, queue_.resource, document->fd());
    const ipp_status_t status = cups.cupsLastError();
    cups.ippDelete(response);
    if (spooler_->timed_out() || status > IPP_STATUS_OK_EVENTS_COMPLETE)
        fail(spooler_->last_failure());
    close();
}

}  // namespace qv
