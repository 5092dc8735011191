// Which host device each port name stands for. Every port is mapped here
// and nowhere else.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "port/port_name.h"

namespace qv {

// AppSocket (JetDirect) printers listen here unless the target names a port.
inline constexpr std::uint16_t kAppSocketPort = 9100;
// IPP printers, with or without TLS, unless the target names a port.
inline constexpr std::uint16_t kIppPort = 631;

struct PortTarget {
    enum class Kind {
        ParallelDevice,  // path: a character device
        SerialDevice,    // path: a character device
        Socket,          // path: the printer's host name or address; tcp_port
        PrintQueue,      // path: the spooler's queue, empty for its default
        IppPrinter,      // path: the printer's host; tcp_port, resource, encrypted
        Unusable,        // a network target that does not parse: opens nothing
    };
    Kind kind;
    std::string path;
    std::uint16_t tcp_port = 0;
    std::string resource{};  // an IPP printer's path on its host, "/ipp/print"
    bool encrypted = false;  // ipps://: TLS whatever the user's settings say
    bool operator==(const PortTarget&) const = default;
};

struct HostLookup {
    // An environment variable, if set.
    std::function<std::optional<std::string>(const std::string&)> environment;
    // Whether a path names something that exists.
    std::function<bool(const std::string&)> exists;
};

// The environment variable that maps a port, "QUORVANTELLE_LPT1" and so on.
std::string port_variable(PortName port);

// What LPT1: is sent to when its variable names a network printer:
// "socket://HOST[:PORT]" (HOST a name, an IPv4 address or a bracketed IPv6
// address), "ipp://HOST[:PORT]/PATH" or "ipps://HOST[:PORT]/PATH", or
// "cups:QUEUE" ("cups:" alone for the default queue). Anything
// else is not a network target and gives nullopt.
std::optional<PortTarget> network_target(std::string_view text);

PortTarget resolve_port(PortName port, const HostLookup& host);

// The port that stands for a printer named on the command line: LPT1: and
// COM1: to COM4: (in either case) are themselves, as their variables map
// them; any other destination is LPT1: mapped to it.
struct DestinationPort {
    PortName port = PortName::Lpt1;
    std::optional<std::string> lpt1;  // what LPT1: is mapped to instead of its variable
    bool operator==(const DestinationPort&) const = default;
};
DestinationPort destination_port(std::string_view destination);

// The host as it is, but with LPT1: mapped to `lpt1`.
HostLookup with_lpt1(HostLookup host, std::string lpt1);

}  // namespace qv
