#include "network/network_limits.h"

#include <cstdlib>
#include <string>

#include "base/ascii_text.h"

namespace qv {

namespace {

constexpr int kLongestLimitSeconds = 3600;

}  // namespace

NetworkLimits network_limits(std::optional<std::string_view> variable)
{
    NetworkLimits limits;
    const std::optional<unsigned> seconds = variable ? positive_decimal(*variable, kLongestLimitSeconds) : std::nullopt;
    if (!seconds)
        return limits;
    const std::chrono::milliseconds each{*seconds * 1000};
    return {each, each, each};
}

NetworkLimits host_network_limits()
{
    const char* value = std::getenv(std::string(kNetworkLimitVariable).c_str());
    return network_limits(value ? std::optional<std::string_view>(value) : std::nullopt);
}

}  // namespace qv
