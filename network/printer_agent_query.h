// A network printer's SNMP agent asked on a thread of its own while the
// program goes on with the printer itself.
#pragma once

#include <memory>
#include <string>

#include "network/agent_settings.h"
#include "network/network_limits.h"
#include "port/printer_agent.h"

namespace qv {

// The agent's whole exchange on a thread of its own, begun now and bounded
// by the transfer limit: answers() waits for it at most until then. A query
// given up before its answers are taken is stopped, and waited for a little.
std::unique_ptr<AgentQuery> start_agent_query(const std::string& host, const AgentSettings& settings,
                                              const NetworkLimits& limits);

}  // namespace qv
