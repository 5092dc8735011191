// A port that could not be opened, and why, in the host's own words: what
// the line of advice after the failure report is made of.
#pragma once

#include <string>
#include <utility>

#include "base/fatal_error.h"
#include "port/port_map.h"
#include "port/port_name.h"

namespace qv {

enum class OpenCause {
    NoSuchDevice,     // nothing at the path
    NoAccess,         // the user may not open it
    NotADevice,       // a regular file, a directory, a FIFO
    NotASerialLine,   // a character device that is not a terminal
    InUse,            // another program holds it
    NoPrinterBehind,  // the driver has no hardware for it (ENXIO, ENODEV)
    DeviceRefused,    // any other refusal of the device
    UnknownHost,      // the name has no address
    Refused,          // the printer's host refused the connection
    Unreachable,      // no route to it
    NoAnswer,         // the name server, the printer or the spooler in time
    NoSpooler,        // no spooler at its address
    NoSuchQueue,
    NoDefaultQueue,
    SpoolerRefused,   // not allowed (a queue that wants a password)
    QueueNotReady,    // stopped, or rejecting jobs
    PrinterNotReady,  // an IPP printer that is stopped or takes no jobs
    NoFormatTaken,    // an IPP printer that takes neither PCL nor raw bytes
    CertificateFailed,  // an ipps:// printer's certificate is not trusted
    NoCupsLibrary,
    NotADestination,  // the port's variable does not parse
};

struct OpenFailure {
    OpenCause cause;
    // What the host said (strerror, the resolver, the spooler), untrusted:
    // escaped where shown. Empty where it said nothing of its own.
    std::string system_said;
    // Filled in by whoever opened the port.
    PortName port = PortName::Lpt1;
    PortTarget target{PortTarget::Kind::Unusable, ""};
};

class OpenFailed : public FatalError {
public:
    OpenFailed(ErrorCode code, OpenFailure failure)
        : FatalError(code, call_sites::kSendCommand), failure_(std::move(failure))
    {
    }
    const OpenFailure& failure() const { return failure_; }
    void set_where(PortName port, const PortTarget& target)
    {
        failure_.port = port;
        failure_.target = target;
    }

private:
    OpenFailure failure_;
};

[[noreturn]] inline void open_failed(ErrorCode code, OpenCause cause, std::string system_said = {})
{
    throw OpenFailed(code, OpenFailure{cause, std::move(system_said)});
}

// The cause of a refused open, connect or lookup by its errno.
OpenCause open_cause_for(int errno_value);

// An open that the host refused with errno: "Device unavailable" (or the
// network's own failure for a connection), with strerror's words.
[[noreturn]] void device_open_failed(int errno_value);
[[noreturn]] void connection_failed(int errno_value);

// Runs open(); an OpenFailed from it goes on with the port and the target
// it was opening.
template <class Open>
auto opened_as(PortName port, const PortTarget& target, Open&& open) -> decltype(open())
{
    try {
        return open();
    } catch (OpenFailed& failed) {
        failed.set_where(port, target);
        throw;
    }
}

}  // namespace qv
