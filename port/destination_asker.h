// Asking many printers in one run: each destination is asked on its own,
// as a run for that printer alone would ask it, and several at once where
// that is safe.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "port/answering_port.h"

namespace qv {

// What one destination's asking gave: its report, or the failure's report
// line (and its advice) with the failure's exit status.
struct DestinationAnswer {
    std::string report;
    std::string failure;
    int exit_status = 0;
    bool operator==(const DestinationAnswer&) const = default;
};

class DestinationAsker {
public:
    virtual ~DestinationAsker() = default;
    // Starts asking the destination, as it was given; `index` names it
    // when it is answered.
    virtual void start(std::size_t index, const std::string& destination) = 0;
    // Waits until one of the destinations started is answered.
    virtual std::pair<std::size_t, DestinationAnswer> next_answered() = 0;
    // Every queue of the spooler, classes included, in the spooler's
    // order; throws FatalError as asking one queue would.
    virtual std::vector<QueueStatus> every_queue() = 0;
};

}  // namespace qv
