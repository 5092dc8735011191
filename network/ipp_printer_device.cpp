#include "network/ipp_printer_device.h"

#include <array>

#include "base/fatal_error.h"
#include "network/cups_library.h"
#include "network/ipp_printer_address.h"
#include "network/print_job.h"
#include "network/printer_attributes.h"
#include "port/document_format.h"
#include "port/ipp_job_state.h"
#include "port/ipp_printer_state.h"
#include "port/open_failure.h"
#include "process/held_signals.h"

namespace qv {

namespace {

constexpr std::array<const char*, 3> kAskedBeforeTheJob{
    "document-format-supported", "printer-is-accepting-jobs", "printer-state"};

bool failed(ipp_status_t status) { return status > IPP_STATUS_OK_EVENTS_COMPLETE; }

}  // namespace

IppPrinterDevice::IppPrinterDevice(const PortTarget& printer, NetworkLimits limits, WaitClock& clock)
    : uri_(ipp_printer_uri(printer)), resource_(printer.resource)
{
    const SignalsHeld pipe_signal(Held::Pipe);
    printer_ = std::make_unique<SpoolerConnection>(ipp_printer_server(printer), limits, clock);
    format_ = ready_format();
}

IppPrinterDevice::~IppPrinterDevice() { close(); }

std::string IppPrinterDevice::ready_format()
{
    const CupsLibrary& cups = cups_library();
    ipp_t* request = cups.ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri_.c_str());
    cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cups.cupsUser());
    cups.ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                       static_cast<int>(kAskedBeforeTheJob.size()), nullptr, kAskedBeforeTheJob.data());
    ipp_t* answer = printer_->request(request, resource_);
    if (!answer || printer_->timed_out() || failed(cups.cupsLastError())) {
        cups.ippDelete(answer);
        fail(printer_->last_failure());
    }
    const QueueStatus status = printer_status_from(answer);
    const std::vector<std::string> formats = attribute_texts(answer, "document-format-supported", kMaxFormatsRead);
    cups.ippDelete(answer);

    // A job sent now would wait in the printer for as long as it is stopped.
    if (status.state == ipp_number(IppPrinterState::Stopped) || status.accepting_jobs == false) {
        close();
        open_failed(ErrorCode::DeviceTimeout, OpenCause::PrinterNotReady);
    }
    const auto format = job_document_format(formats);
    if (!format) {
        close();
        open_failed(ErrorCode::DeviceUnavailable, OpenCause::NoFormatTaken, formats_taken_advice(formats));
    }
    return std::string(*format);
}

void IppPrinterDevice::close() noexcept
{
    const SignalsHeld pipe_signal(Held::Pipe);
    printer_.reset();
    job_bytes_.clear();
}

void IppPrinterDevice::fail(ErrorCode code)
{
    close();
    port_failed(code);
}

void IppPrinterDevice::write_byte(std::uint8_t byte)
{
    if (!printer_)
        port_failed(ErrorCode::DeviceUnavailable);
    job_bytes_.push_back(static_cast<char>(byte));
}

void IppPrinterDevice::finish()
{
    if (!printer_)
        return;
    const SignalsHeld pipe_signal(Held::Pipe);
    PrintJobAnswer answer;
    try {
        answer = print_whole_job(*printer_, uri_, resource_, format_.c_str(), job_bytes_);
    } catch (const FatalError&) {
        close();
        throw;
    }
    if (answer.failed)
        fail(printer_->last_failure());
    if (answer.job_state)
        if (const auto failure = job_state_failure(*answer.job_state))
            fail(*failure);
    close();
}

}  // namespace qv
