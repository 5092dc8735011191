// Which host device each port name stands for. Every port is mapped here
// and nowhere else.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "port/port_name.h"

namespace qv {

struct PortTarget {
    enum class Kind { ParallelDevice, SerialDevice };
    Kind kind;
    std::string path;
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

PortTarget resolve_port(PortName port, const HostLookup& host);

}  // namespace qv
