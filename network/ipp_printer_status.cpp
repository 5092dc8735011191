#include "network/ipp_printer_status.h"

#include <array>

#include "network/cups_library.h"
#include "network/ipp_printer_address.h"
#include "network/printer_attributes.h"
#include "network/spooler_connection.h"
#include "process/held_signals.h"
#include "process/host_clock.h"

namespace qv {

namespace {

constexpr std::array kRequested{
    "printer-make-and-model",
    "printer-state",
    "printer-state-message",
    "printer-state-reasons",
    "printer-is-accepting-jobs",
    "queued-job-count",
    "printer-device-id",
    kMarkerAttributes[0],
    kMarkerAttributes[1],
    kMarkerAttributes[2],
    "printer-impressions-completed",
    "printer-media-sheets-completed",
};

}  // namespace

QueueStatus ipp_printer_status(const PortTarget& printer, NetworkLimits limits)
{
    const CupsLibrary& cups = cups_library();
    const SignalsHeld pipe_signal(Held::Pipe);
    const SpoolerConnection connection(ipp_printer_server(printer), limits, host_clock());
    ipp_t* answer = connection.successful_request(
        attributes_request(IPP_OP_GET_PRINTER_ATTRIBUTES, ipp_printer_uri(printer), kRequested), printer.resource);
    QueueStatus status = printer_status_from(answer);
    // A spooler answering for its queue as a printer names it; the report
    // is of a printer all the same.
    status.queue.clear();
    cups.ippDelete(answer);
    return status;
}

}  // namespace qv
