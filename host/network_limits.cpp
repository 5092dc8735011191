#include "host/network_limits.h"

#include <cstdlib>
#include <string>

namespace qv {

namespace {

constexpr int kLongestLimitSeconds = 3600;

}  // namespace

NetworkLimits network_limits(std::optional<std::string_view> variable)
{
    NetworkLimits limits;
    if (!variable || variable->empty() || variable->size() > 4)
        return limits;
    int seconds = 0;
    for (char c : *variable) {
        if (c < '0' || c > '9')
            return limits;
        seconds = seconds * 10 + (c - '0');
    }
    if (seconds < 1 || seconds > kLongestLimitSeconds)
        return limits;
    const std::chrono::milliseconds each{seconds * 1000};
    return {each, each, each};
}

NetworkLimits host_network_limits()
{
    const char* value = std::getenv(std::string(kNetworkLimitVariable).c_str());
    return network_limits(value ? std::optional<std::string_view>(value) : std::nullopt);
}

}  // namespace qv
