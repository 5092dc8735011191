#include "network/print_queue_status.h"

#include <array>
#include <vector>

#include "network/cups_library.h"
#include "network/printer_attributes.h"
#include "process/held_signals.h"
#include "process/host_clock.h"
#include "network/spooler_connection.h"

namespace qv {

namespace {

// Exactly these, and so never device-uri, which may hold a user name and
// a password.
constexpr std::array<const char*, 10> kRequested{
    "printer-name",          "printer-make-and-model",    "printer-state",    "printer-state-message",
    "printer-state-reasons", "printer-is-accepting-jobs", "queued-job-count", kMarkerAttributes[0],
    kMarkerAttributes[1],    kMarkerAttributes[2],
};

}  // namespace

QueueStatus print_queue_status(const std::string& queue, NetworkLimits limits)
{
    const CupsLibrary& cups = cups_library();
    const SignalsHeld pipe_signal(Held::Pipe);
    const SpoolerConnection spooler(limits, host_clock());
    cups_dest_t* dest = spooler.find_queue(queue);
    const std::string queue_name = dest->name;
    cups.cupsFreeDests(1, dest);

    const QueueAddress address = queue_address(queue_name);
    ipp_t* response = spooler.successful_request(
        attributes_request(IPP_OP_GET_PRINTER_ATTRIBUTES, address.uri, kRequested), address.resource);
    QueueStatus status = printer_status_from(response);
    if (status.queue.empty())
        status.queue = queue_name;
    cups.ippDelete(response);
    return status;
}

std::vector<QueueStatus> every_print_queue_status(NetworkLimits limits)
{
    const CupsLibrary& cups = cups_library();
    const SignalsHeld pipe_signal(Held::Pipe);
    const SpoolerConnection spooler(limits, host_clock());
    ipp_t* response = spooler.successful_request(attributes_request(IPP_OP_CUPS_GET_PRINTERS, "", kRequested), "/");
    std::vector<QueueStatus> statuses = printer_statuses_in(response, kMaxQueuesListed);
    cups.ippDelete(response);
    return statuses;
}

}  // namespace qv
