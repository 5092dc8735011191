#include "network/ipp_printer_device.h"

#include <array>
#include <utility>

#include "base/fatal_error.h"
#include "network/cups_library.h"
#include "network/ipp_printer_address.h"
#include "network/printer_attributes.h"
#include "port/document_format.h"
#include "port/ipp_printer_state.h"
#include "port/open_failure.h"

namespace qv {

namespace {

constexpr std::array<const char*, 3> kAskedBeforeTheJob{
    "document-format-supported", "printer-is-accepting-jobs", "printer-state"};

bool failed(ipp_status_t status) { return status > IPP_STATUS_OK_EVENTS_COMPLETE; }

}  // namespace

IppPrinterDevice::IppPrinterDevice(const PortTarget& printer, NetworkLimits limits, WaitClock& clock)
    : WholeJobDevice(ipp_printer_server(printer), limits, clock, JobStateAnswer::Checked)
{
    QueueAddress address{ipp_printer_uri(printer), printer.resource};
    std::string format = ready_format(address);
    send_jobs_to(std::move(address), std::move(format));
}

std::string IppPrinterDevice::ready_format(const QueueAddress& printer) const
{
    const CupsLibrary& cups = cups_library();
    ipp_t* request = cups.ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, printer.uri.c_str());
    cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cups.cupsUser());
    cups.ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                       static_cast<int>(kAskedBeforeTheJob.size()), nullptr, kAskedBeforeTheJob.data());
    ipp_t* answer = connection().request(request, printer.resource);
    if (!answer || connection().timed_out() || failed(cups.cupsLastError())) {
        cups.ippDelete(answer);
        port_failed(connection().last_failure());
    }
    const QueueStatus status = printer_status_from(answer);
    const std::vector<std::string> formats = attribute_texts(answer, "document-format-supported", kMaxFormatsRead);
    cups.ippDelete(answer);

    // A job sent now would wait in the printer for as long as it is stopped.
    if (status.state == ipp_number(IppPrinterState::Stopped) || status.accepting_jobs == false)
        open_failed(ErrorCode::DeviceTimeout, OpenCause::PrinterNotReady);
    const auto format = job_document_format(formats);
    if (!format)
        open_failed(ErrorCode::DeviceUnavailable, OpenCause::NoFormatTaken, formats_taken_advice(formats));
    return std::string(*format);
}

}  // namespace qv
