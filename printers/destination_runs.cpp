#include "printers/destination_runs.h"

#include "network/print_queue_status.h"
#include "port/port_map.h"

namespace qv {

ChildRun destination_run(const std::string& destination, bool json)
{
    ChildRun run;
    run.arguments = {"--status"};
    if (json)
        run.environment.emplace_back("LC_ALL", "C");
    const DestinationPort chosen = destination_port(destination);
    if (chosen.port != PortName::Lpt1)  // the digit chooses COM1: to COM4:
        run.arguments.push_back(std::to_string(static_cast<int>(chosen.port) - static_cast<int>(PortName::Com1) + 1));
    if (chosen.lpt1)
        run.environment.emplace_back(port_variable(PortName::Lpt1), *chosen.lpt1);
    return run;
}

void HostDestinationRuns::start(std::size_t index, const std::string& destination)
{
    runs_.start(index, destination_run(destination, json_));
}

std::pair<std::size_t, DestinationAnswer> HostDestinationRuns::next_answered()
{
    auto [index, end] = runs_.next_ended();
    // A failure's report line, where the run said it on its standard
    // output, begins with its own line end: it is no report.
    if (end.exit_status != 0 && end.output.starts_with("\r\n"))
        return {index, {"", std::move(end.output) + end.errors, end.exit_status}};
    return {index, {std::move(end.output), std::move(end.errors), end.exit_status}};
}

std::vector<QueueStatus> HostDestinationRuns::every_queue() { return every_print_queue_status(); }

}  // namespace qv
