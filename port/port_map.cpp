#include "port/port_map.h"

#include <algorithm>

#include "base/ascii_text.h"

namespace qv {

namespace {

constexpr std::string_view kSocketScheme = "socket://";
constexpr std::string_view kQueueScheme = "cups:";
constexpr std::string_view kIppScheme = "ipp://";
constexpr std::string_view kIppsScheme = "ipps://";

// Schemes are matched without regard to case, as in any URI.
bool starts_with_scheme(std::string_view text, std::string_view scheme)
{
    return text.size() >= scheme.size() && equal_ignoring_case(text.substr(0, scheme.size()), scheme);
}

bool is_printable(char c) { return c > ' ' && c < 127; }

std::optional<std::uint16_t> tcp_port_number(std::string_view digits)
{
    const std::optional<unsigned> value = positive_decimal(digits, 65535);
    if (!value)
        return std::nullopt;
    return static_cast<std::uint16_t>(*value);
}

struct Authority {
    std::string host;
    std::uint16_t port;
};

// HOST[:PORT] of a network target. A user name and password have no place
// in it: the program never sends a password, and no address is shown.
std::optional<Authority> authority(std::string_view text, std::uint16_t default_port)
{
    std::string_view host;
    std::string_view after_host;
    if (text.starts_with('[')) {
        const auto close = text.find(']');
        if (close == std::string_view::npos)
            return std::nullopt;
        host = text.substr(1, close - 1);
        after_host = text.substr(close + 1);
        if (host.find(':') == std::string_view::npos)
            return std::nullopt;
    } else {
        const auto colon = text.find(':');
        host = text.substr(0, colon);
        after_host = colon == std::string_view::npos ? std::string_view{} : text.substr(colon);
    }
    const bool host_ok = !host.empty() && std::all_of(host.begin(), host.end(), [](char c) {
        return is_printable(c) && c != '/' && c != '@' && c != '[' && c != ']' && c != '?' && c != '#';
    });
    if (!host_ok)
        return std::nullopt;

    std::uint16_t port = default_port;
    if (!after_host.empty()) {
        if (!after_host.starts_with(':'))
            return std::nullopt;
        const auto number = tcp_port_number(after_host.substr(1));
        if (!number)
            return std::nullopt;
        port = *number;
    }
    return Authority{std::string(host), port};
}

// HOST[:PORT] of a socket target. Paths and options have no meaning to an
// AppSocket printer and are refused.
PortTarget socket_target(std::string_view rest)
{
    const auto found = authority(rest, kAppSocketPort);
    if (!found)
        return {PortTarget::Kind::Unusable, ""};
    return {PortTarget::Kind::Socket, found->host, found->port};
}

// HOST[:PORT]/PATH of an IPP printer. The path is the printer's own
// ("/ipp/print", "/printers/NAME"), kept as written; a query or fragment
// means nothing to a printer and is refused with the rest.
PortTarget ipp_target(std::string_view rest, bool encrypted)
{
    const PortTarget unusable{PortTarget::Kind::Unusable, ""};
    const auto slash = rest.find('/');
    if (slash == std::string_view::npos)
        return unusable;
    const std::string_view path = rest.substr(slash);
    const bool path_ok = std::all_of(path.begin(), path.end(), [](char c) {
        return is_printable(c) && c != '?' && c != '#';
    });
    const auto found = authority(rest.substr(0, slash), kIppPort);
    if (!found || !path_ok)
        return unusable;
    return {PortTarget::Kind::IppPrinter, found->host, found->port, std::string(path), encrypted};
}

// A name as the spooler takes it for a queue (and lpoptions for an
// instance): 1 to 127 bytes, none of them a control character, a space,
// DEL or one of / \ ? ' " #. Bytes from 128 up are UTF-8 letters like any
// other. A request about any other name could only be refused, and the
// spooler refuses a request path with a quote in it as forbidden, not as a
// missing queue.
bool is_queue_name(std::string_view name)
{
    constexpr std::size_t kLongest = 127;
    constexpr std::string_view kRefused = "/\\?'\"#";
    return !name.empty() && name.size() <= kLongest && std::none_of(name.begin(), name.end(), [&](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte <= ' ' || byte == 0x7F || kRefused.find(c) != std::string_view::npos;
    });
}

// "NAME" or "NAME/INSTANCE"; empty for the default queue.
PortTarget queue_target(std::string_view queue)
{
    const auto slash = queue.find('/');
    const bool name_ok = queue.empty() || (is_queue_name(queue.substr(0, slash)) &&
                                           (slash == std::string_view::npos || is_queue_name(queue.substr(slash + 1))));
    if (!name_ok)
        return {PortTarget::Kind::Unusable, ""};
    return {PortTarget::Kind::PrintQueue, std::string(queue)};
}

}  // namespace

std::string port_variable(PortName port)
{
    std::string name(port_name_text(port));
    name.pop_back();  // the ":"
    return "QUORVANTELLE_" + name;
}

std::optional<PortTarget> network_target(std::string_view text)
{
    if (starts_with_scheme(text, kSocketScheme))
        return socket_target(text.substr(kSocketScheme.size()));
    if (starts_with_scheme(text, kQueueScheme))
        return queue_target(text.substr(kQueueScheme.size()));
    if (starts_with_scheme(text, kIppScheme))
        return ipp_target(text.substr(kIppScheme.size()), false);
    if (starts_with_scheme(text, kIppsScheme))
        return ipp_target(text.substr(kIppsScheme.size()), true);
    return std::nullopt;
}

PortTarget resolve_port(PortName port, const HostLookup& host)
{
    const auto mapped = host.environment(port_variable(port));
    if (port == PortName::Lpt1) {
        if (mapped && !mapped->empty()) {
            if (auto network = network_target(*mapped))
                return *network;
            return {PortTarget::Kind::ParallelDevice, *mapped};
        }
        // A parallel port where the machine has one, else the first USB printer.
        if (!host.exists("/dev/lp0") && host.exists("/dev/usb/lp0"))
            return {PortTarget::Kind::ParallelDevice, "/dev/usb/lp0"};
        return {PortTarget::Kind::ParallelDevice, "/dev/lp0"};
    }
    if (mapped && !mapped->empty())
        return {PortTarget::Kind::SerialDevice, *mapped};
    const int unit = static_cast<int>(port) - static_cast<int>(PortName::Com1);
    return {PortTarget::Kind::SerialDevice, "/dev/ttyS" + std::to_string(unit)};
}

DestinationPort destination_port(std::string_view destination)
{
    for (PortName port : {PortName::Lpt1, PortName::Com1, PortName::Com2, PortName::Com3, PortName::Com4})
        if (equal_ignoring_case(destination, port_name_text(port)))
            return {port, std::nullopt};
    return {PortName::Lpt1, std::string(destination)};
}

HostLookup with_lpt1(HostLookup host, std::string lpt1)
{
    const std::string variable = port_variable(PortName::Lpt1);
    host.environment = [environment = std::move(host.environment), variable,
                        lpt1 = std::move(lpt1)](const std::string& name) -> std::optional<std::string> {
        return name == variable ? std::optional<std::string>(lpt1) : environment(name);
    };
    return host;
}

}  // namespace qv
