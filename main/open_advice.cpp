#include "main/open_advice.h"

#include <array>
#include <string_view>

#include "main/printer_text.h"

namespace qv {

namespace {

// Long enough for any device path or message worth reading.
constexpr std::size_t kLongestShown = 200;

std::string shown(std::string_view text) { return escaped_printer_text(text, kLongestShown); }

enum class Fix {
    PointAtTheDevice,  // set the variable (and where to look)
    JoinTheGroup,
    WaitForTheOther,
    CheckThePrinter,
    CheckTheAddress,
    CheckTheNetwork,
    WaitLonger,
    StartTheSpooler,
    NameAQueue,
    UseAnOpenQueue,
    EnableTheQueue,
    ReadyThePrinter,
    UseAPclPrinter,
    TrustTheCertificate,
    InstallLibcups,
    WriteTheVariable,
};

struct CauseText {
    OpenCause cause;
    std::string_view what;  // where the host said nothing of its own
    Fix fix;
};

// Every cause of a port that would not open, what it is, and what to do.
constexpr std::array<CauseText, 21> kCauses{{
    {OpenCause::NoSuchDevice, "no such device", Fix::PointAtTheDevice},
    {OpenCause::NoAccess, "not allowed", Fix::JoinTheGroup},
    {OpenCause::NotADevice, "not a device (a file, a directory or a pipe)", Fix::PointAtTheDevice},
    {OpenCause::NotASerialLine, "not a serial line", Fix::PointAtTheDevice},
    {OpenCause::InUse, "in use by another program", Fix::WaitForTheOther},
    {OpenCause::NoPrinterBehind, "no printer behind it", Fix::CheckThePrinter},
    {OpenCause::DeviceRefused, "refused", Fix::PointAtTheDevice},
    {OpenCause::UnknownHost, "no such host", Fix::CheckTheAddress},
    {OpenCause::Refused, "connection refused", Fix::CheckTheAddress},
    {OpenCause::Unreachable, "cannot be reached", Fix::CheckTheNetwork},
    {OpenCause::NoAnswer, "no answer within the time limit", Fix::WaitLonger},
    {OpenCause::NoSpooler, "no print spooler answers", Fix::StartTheSpooler},
    {OpenCause::NoSuchQueue, "the spooler has no such queue", Fix::NameAQueue},
    {OpenCause::NoDefaultQueue, "the spooler names no default queue", Fix::NameAQueue},
    {OpenCause::SpoolerRefused, "the spooler does not allow it", Fix::UseAnOpenQueue},
    {OpenCause::QueueNotReady, "the queue is stopped or rejects jobs", Fix::EnableTheQueue},
    {OpenCause::PrinterNotReady, "the printer is stopped or takes no jobs", Fix::ReadyThePrinter},
    {OpenCause::NoFormatTaken, "cannot take this program's commands", Fix::UseAPclPrinter},
    {OpenCause::CertificateFailed, "the printer's certificate failed its check", Fix::TrustTheCertificate},
    {OpenCause::NoCupsLibrary, "needs the CUPS library (libcups.so.2)", Fix::InstallLibcups},
    {OpenCause::NotADestination,
     "neither a device path nor socket://HOST[:PORT], ipp://HOST[:PORT]/PATH, ipps://... nor cups:QUEUE",
     Fix::WriteTheVariable},
}};

const CauseText& cause_text(OpenCause cause)
{
    for (const CauseText& row : kCauses)
        if (row.cause == cause)
            return row;
    return kCauses.back();
}

// What --status needs on the command line to try the same port again.
std::string status_command(PortName port)
{
    std::string command = "quorvantelle --status";
    if (is_serial(port))
        command += " " + std::to_string(static_cast<int>(port) - static_cast<int>(PortName::Com1) + 1);
    return command;
}

// HOST:PORT, an IPv6 address in brackets.
std::string host_and_port(const PortTarget& target)
{
    const bool ipv6 = target.path.find(':') != std::string::npos;
    const std::string host = ipv6 ? "[" + target.path + "]" : target.path;
    return shown(host) + ":" + std::to_string(target.tcp_port);
}

// The destination as the user named it; the variable's own name where it
// did not parse, never its value.
std::string destination(const OpenFailure& failure)
{
    const PortTarget& target = failure.target;
    switch (target.kind) {
    case PortTarget::Kind::ParallelDevice:
    case PortTarget::Kind::SerialDevice: return shown(target.path);
    case PortTarget::Kind::Socket: return "socket://" + host_and_port(target);
    case PortTarget::Kind::IppPrinter:
        return (target.encrypted ? "ipps://" : "ipp://") + host_and_port(target) + shown(target.resource);
    case PortTarget::Kind::PrintQueue:
        return target.path.empty() ? "cups: (the default queue)" : "cups:" + shown(target.path);
    case PortTarget::Kind::Unusable: break;
    }
    return port_variable(failure.port);
}

std::string where_to_look(PortName port)
{
    return is_serial(port) ? "ls /dev/ttyS* /dev/ttyUSB*" : "ls /dev/usb/lp* /dev/lp*";
}

// The parallel port's devices are there only with the kernel's lp module:
// where the device is one of them, the fix says so too.
std::string lp_module_note(const PortTarget& target)
{
    if (target.kind == PortTarget::Kind::ParallelDevice && target.path.starts_with("/dev/lp"))
        return "; /dev/lp0 needs the lp kernel module (sudo modprobe lp)";
    return {};
}

std::string fix_text(Fix fix, const OpenFailure& failure)
{
    const std::string variable = port_variable(failure.port);
    const PortTarget& target = failure.target;
    switch (fix) {
    case Fix::PointAtTheDevice:
        return "set " + variable + " to the printer's device (" + where_to_look(failure.port) + ")" +
               lp_module_note(target);
    case Fix::JoinTheGroup:
        if (target.kind == PortTarget::Kind::Socket)
            return "a firewall or the system's policy forbids the connection";
        return std::string("join the device's group (sudo adduser $USER ") +
               (is_serial(failure.port) ? "dialout" : "lp") + "), then log in again, or set " + variable +
               " to another device";
    case Fix::WaitForTheOther: return "try again once the other program has let it go";
    case Fix::CheckThePrinter:
        return "check that the printer is on and plugged in (" + where_to_look(failure.port) + ")" +
               lp_module_note(target);
    case Fix::CheckTheAddress:
        return "check that the printer is on, and its name and port in " + variable;
    case Fix::CheckTheNetwork: return "check the network and the printer's address in " + variable;
    case Fix::WaitLonger:
        return "check that it is on and reachable; QUORVANTELLE_NET_TIMEOUT gives it longer (seconds)";
    case Fix::StartTheSpooler:
        return "start CUPS (sudo systemctl start cups), or point CUPS_SERVER at the spooler";
    case Fix::NameAQueue:
        return "lpstat -p -d lists the queues and the default; name one as " + variable + "=cups:QUEUE";
    case Fix::UseAnOpenQueue:
        return "the program never gives a password: use a queue that asks for none (lpstat -p -d)";
    case Fix::EnableTheQueue: {
        const std::string queue = target.path.empty() ? "QUEUE" : shown(target.path.substr(0, target.path.find('/')));
        return "cupsenable " + queue + " and cupsaccept " + queue + " (lpstat -p shows why)";
    }
    case Fix::ReadyThePrinter:
        return "see to the printer (its panel or its web page says why it stopped), then try again";
    case Fix::UseAPclPrinter:
        return "point " + variable + " at a printer that speaks PCL, or at a raw queue of your spooler (cups:QUEUE)";
    case Fix::TrustTheCertificate:
        return "check the printer's certificate, then keep it for libcups (~/.cups/ssl/HOST.crt)";
    case Fix::InstallLibcups: return "install Debian's libcups2 (sudo apt install libcups2)";
    case Fix::WriteTheVariable:
        return "write it as one of them, with no user name, password or query (a path only after ipp://)";
    }
    return {};
}

// An IPP printer is its own spooler: one that is not there, or has no
// printer at the path, is a printer not found.
constexpr CauseText kNoIppPrinter{OpenCause::NoSpooler, "no IPP printer answers there", Fix::CheckTheAddress};
// A network printer has no device to point at: any other refusal of its
// connection is the connection's.
constexpr CauseText kConnectionFailed{OpenCause::DeviceRefused, "the connection failed", Fix::CheckTheAddress};

bool is_network(const PortTarget& target)
{
    return target.kind == PortTarget::Kind::Socket || target.kind == PortTarget::Kind::IppPrinter;
}

const CauseText& cause_text_for(const OpenFailure& failure)
{
    const bool ipp_printer_missing =
        failure.target.kind == PortTarget::Kind::IppPrinter &&
        (failure.cause == OpenCause::NoSpooler || failure.cause == OpenCause::NoSuchQueue);
    if (ipp_printer_missing)
        return kNoIppPrinter;
    const CauseText& text = cause_text(failure.cause);
    if (is_network(failure.target) && text.fix == Fix::PointAtTheDevice)
        return kConnectionFailed;
    return text;
}

}  // namespace

std::string open_advice(const OpenFailure& failure)
{
    const CauseText& text = cause_text_for(failure);
    std::string line(port_name_text(failure.port));
    line += " " + destination(failure) + ": ";
    line += std::string(text.what);
    if (!failure.system_said.empty())
        line += " (" + shown(failure.system_said) + ")";
    line += "; " + fix_text(text.fix, failure);
    line += "; test with " + status_command(failure.port);
    return line;
}

std::string failure_advice(const FatalError& error)
{
    if (const auto* failed = dynamic_cast<const OpenFailed*>(&error))
        return open_advice(failed->failure());
    return {};
}

}  // namespace qv
