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
    ipp_t* answer = connection().successful_request(
        attributes_request(IPP_OP_GET_PRINTER_ATTRIBUTES, printer.uri, kAskedBeforeTheJob), printer.resource);
    const QueueStatus status = printer_status_from(answer);
    const std::vector<std::string> formats = attribute_texts(answer, "document-format-supported", kMaxFormatsRead);
    cups_library().ippDelete(answer);

    // A job sent now would wait in the printer for as long as it is stopped.
    if (status.state == ipp_number(IppPrinterState::Stopped) || status.accepting_jobs == false)
        open_failed(ErrorCode::DeviceTimeout, OpenCause::PrinterNotReady);
    const auto format = job_document_format(formats);
    if (!format)
        open_failed(ErrorCode::DeviceUnavailable, OpenCause::NoFormatTaken, formats_taken_advice(formats));
    return std::string(*format);
}

}  // namespace qv
