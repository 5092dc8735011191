// Each destination of quorvantelle --status DEST... asked by a run of this
// program of its own, as `quorvantelle --status` with QUORVANTELLE_LPT1
// naming it (or the port digit choosing COM1:-COM4:): its limits, held
// signals, device hold and report are those of a run for it alone.
#pragma once

#include "port/destination_asker.h"
#include "process/child_runs.h"

namespace qv {

class HostDestinationRuns final : public DestinationAsker {
public:
    // json: the runs report in plain ASCII, whatever the locale, so that
    // the JSON carries printer text escaped the same everywhere.
    explicit HostDestinationRuns(bool json) : json_(json) {}
    void start(std::size_t index, const std::string& destination) override;
    std::pair<std::size_t, DestinationAnswer> next_answered() override;
    std::vector<QueueStatus> every_queue() override;

private:
    bool json_;
    ChildRuns runs_;
};

// The run that asks one destination.
ChildRun destination_run(const std::string& destination, bool json);

}  // namespace qv
