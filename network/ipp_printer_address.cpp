#include "network/ipp_printer_address.h"

#include "network/cups_library.h"
#include "port/open_failure.h"

namespace qv {

IppServer ipp_printer_server(const PortTarget& printer)
{
    const CupsLibrary& cups = cups_library();
    return {printer.path, printer.tcp_port,
            printer.encrypted ? HTTP_ENCRYPTION_ALWAYS : cups.cupsEncryption(), true};
}

std::string ipp_printer_uri(const PortTarget& printer)
{
    const CupsLibrary& cups = cups_library();
    char uri[HTTP_MAX_URI];
    // The path is the user's, already %-encoded where it needs to be.
    if (cups.httpAssembleURIf(HTTP_URI_CODING_NONE, uri, sizeof uri, printer.encrypted ? "ipps" : "ipp", nullptr,
                              printer.path.c_str(), printer.tcp_port, "%s",
                              printer.resource.c_str()) < HTTP_URI_STATUS_OK)
        open_failed(ErrorCode::DeviceUnavailable, OpenCause::NotADestination);
    return uri;
}

}  // namespace qv
