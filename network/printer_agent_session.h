// Asking a network printer's SNMP agent for what the status report shows:
// the system's description, the printer's status and conditions, its page
// counter and its supplies table, over UDP, v2c first and v1 where v2c
// gets no answer, every wait bounded by one deadline.
#pragma once

#include <atomic>
#include <chrono>
#include <string>

#include "network/agent_settings.h"
#include "port/printer_agent.h"

namespace qv {

// The whole exchange, on the calling thread, ending by the deadline. An
// agent that refuses (the host answers that no one listens on the port)
// ends it at once, and so does `stop` once it is set.
AgentAnswers ask_printer_agent(const std::string& host, const AgentSettings& settings,
                               std::chrono::steady_clock::time_point deadline,
                               const std::atomic<bool>* stop = nullptr);

}  // namespace qv
