// Which agent a network printer's SNMP questions go to: its UDP port and
// the community they name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

inline constexpr std::string_view kSnmpCommunityVariable = "QUORVANTELLE_SNMP_COMMUNITY";
inline constexpr std::string_view kSnmpPortVariable = "QUORVANTELLE_SNMP_PORT";
inline constexpr std::uint16_t kSnmpPort = 161;

struct AgentSettings {
    std::string community = "public";
    std::uint16_t port = kSnmpPort;
    bool operator==(const AgentSettings&) const = default;
};

// The settings from the variables' values: a community of up to 255
// characters replaces "public"; a port from 1 to 65535 replaces 161, and 0
// switches the agent off (nothing). Any other value is ignored.
std::optional<AgentSettings> agent_settings(std::optional<std::string_view> community,
                                            std::optional<std::string_view> port);
// As this process's environment sets them (an empty variable is unset).
std::optional<AgentSettings> host_agent_settings();

}  // namespace qv
