#include "network/agent_settings.h"

#include <cstdlib>

#include "base/ascii_text.h"

namespace qv {

namespace {

constexpr std::size_t kLongestCommunity = 255;

std::optional<std::string_view> variable(std::string_view name)
{
    const char* value = std::getenv(std::string(name).c_str());
    if (!value || *value == '\0')
        return std::nullopt;
    return value;
}

}  // namespace

std::optional<AgentSettings> agent_settings(std::optional<std::string_view> community,
                                            std::optional<std::string_view> port)
{
    AgentSettings settings;
    if (community && !community->empty() && community->size() <= kLongestCommunity)
        settings.community = std::string(*community);
    if (port) {
        if (const std::optional<unsigned> number = decimal_number(*port, 65535)) {
            if (*number == 0)
                return std::nullopt;
            settings.port = static_cast<std::uint16_t>(*number);
        }
    }
    return settings;
}

std::optional<AgentSettings> host_agent_settings()
{
    return agent_settings(variable(kSnmpCommunityVariable), variable(kSnmpPortVariable));
}

}  // namespace qv
