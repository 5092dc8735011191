#include "network/print_queue_device.h"

#include <cstring>

#include "network/cups_library.h"
#include "port/ipp_printer_state.h"
#include "port/open_failure.h"

namespace qv {

PrintQueueDevice::PrintQueueDevice(const std::string& queue, NetworkLimits limits, WaitClock& clock)
    : WholeJobDevice(user_spooler(), limits, clock, JobStateAnswer::Ignored)
{
    // Raw, and without the queue's own options: copies=2 from the user's
    // lpoptions would send every command twice.
    send_jobs_to(ready_queue(queue), CUPS_FORMAT_RAW);
}

QueueAddress PrintQueueDevice::ready_queue(const std::string& queue) const
{
    const CupsLibrary& cups = cups_library();
    cups_dest_t* dest = connection().find_queue(queue);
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

}  // namespace qv
