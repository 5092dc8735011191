// Opening the ports on this host's devices to ask the printer as well as
// tell it: the same devices as for the menu's commands.
#pragma once

#include <optional>
#include <string>

#include "port/answering_port.h"
#include "port/port_map.h"

namespace qv {

class HostAnsweringPorts final : public AnsweringPortOpener {
public:
    // The ports as this process's environment maps them; with `lpt1`, LPT1:
    // is that destination instead of what its variable names.
    explicit HostAnsweringPorts(std::optional<std::string> lpt1 = std::nullopt) : lpt1_(std::move(lpt1)) {}

    bool answers_over_ipp(PortName port) override;
    QueueStatus ipp_status(PortName port) override;
    // A network printer alone: its connection is its own.
    bool listens_alongside(PortName port) override;
    // A network printer answers on the job's own connection, a printer
    // device when it can be read, a serial port on its receive line. A
    // print queue takes the job as one raw job and an IPP printer as one
    // Print-Job, and neither can answer.
    std::unique_ptr<AnsweringPort> open_answering(PortName port) override;
    // A network printer's SNMP agent at its host, unless the settings
    // switch it off.
    std::unique_ptr<AgentQuery> ask_agent(PortName port) override;

private:
    PortTarget target(PortName port) const;

    std::optional<std::string> lpt1_;
};

}  // namespace qv
