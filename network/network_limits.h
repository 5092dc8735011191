// How long a network printer or a print spooler may keep us waiting, and
// the variable that sets it.
#pragma once

#include <chrono>
#include <optional>
#include <string_view>

namespace qv {

// How long a network printer or a print spooler may keep us waiting.
struct NetworkLimits {
    // Finding the printer's or the spooler's address by its name.
    std::chrono::milliseconds lookup{10'000};
    // Setting up the connection.
    std::chrono::milliseconds connect{10'000};
    // Each byte, the printer's closing of the connection once the command
    // is over, and each answer of the spooler: as long as a local printer
    // may take over one byte.
    std::chrono::milliseconds transfer{30'000};
    bool operator==(const NetworkLimits&) const = default;
};

// Whole seconds, from 1 to 3600, that replace all three limits.
inline constexpr std::string_view kNetworkLimitVariable = "QUORVANTELLE_NET_TIMEOUT";

// The limits, with the variable's value put over them where it is valid.
NetworkLimits network_limits(std::optional<std::string_view> variable);
// The limits as this process's environment sets them.
NetworkLimits host_network_limits();

}  // namespace qv
