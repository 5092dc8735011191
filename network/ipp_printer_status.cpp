#include "network/ipp_printer_status.h"

#include <array>

#include "base/fatal_error.h"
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
    "marker-colors",
    "printer-impressions-completed",
    "printer-media-sheets-completed",
};

}  // namespace

QueueStatus ipp_printer_status(const PortTarget& printer, NetworkLimits limits)
{
    const CupsLibrary& cups = cups_library();
    const SignalsHeld pipe_signal(Held::Pipe);
    const SpoolerConnection connection(ipp_printer_server(printer), limits, host_clock());
    const std::string uri = ipp_printer_uri(printer);
    ipp_t* request = cups.ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
    cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cups.cupsUser());
    cups.ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                       static_cast<int>(kRequested.size()), nullptr, kRequested.data());
    ipp_t* answer = connection.request(request, printer.resource);
    if (!answer || connection.timed_out() || cups.cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE) {
        cups.ippDelete(answer);
        port_failed(connection.last_failure());
    }
    QueueStatus status = printer_status_from(answer);
    // A spooler answering for its queue as a printer names it; the report
    // is of a printer all the same.
    status.queue.clear();
    cups.ippDelete(answer);
    return status;
}

}  // namespace qv
