#include "printers/destination_runs.h"

#include "base/ascii_text.h"
#include "network/print_queue_status.h"
#include "port/port_map.h"

namespace qv {

namespace {

constexpr PortName kSerialPorts[] = {PortName::Com1, PortName::Com2, PortName::Com3, PortName::Com4};

}  // namespace

ChildRun destination_run(const std::string& destination, bool json)
{
    ChildRun run;
    run.arguments = {"--status"};
    if (json)
        run.environment.emplace_back("LC_ALL", "C");
    if (equal_ignoring_case(destination, port_name_text(PortName::Lpt1)))
        return run;  // LPT1: as its variable maps it
    for (std::size_t unit = 0; unit < std::size(kSerialPorts); ++unit) {
        if (equal_ignoring_case(destination, port_name_text(kSerialPorts[unit]))) {
            run.arguments.push_back(std::to_string(unit + 1));
            return run;
        }
    }
    run.environment.emplace_back(port_variable(PortName::Lpt1), destination);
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
