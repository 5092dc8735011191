// What the state of a job just handed to an IPP printer means: IPP's
// job-state, by the protocol's own numbers, and the failure each is.
#pragma once

#include <optional>

#include "base/error_code.h"

namespace qv {

enum class IppJobState : int {
    Pending = 3,
    PendingHeld = 4,
    Processing = 5,
    ProcessingStopped = 6,  // the printer stopped with the job in it
    Canceled = 7,
    Aborted = 8,            // the printer could not print it
    Completed = 9,
};

// The state's number as the printer sends it.
constexpr int ipp_number(IppJobState state) { return static_cast<int>(state); }

// The failure for a job in this state right after Print-Job, if any: a
// printer that stopped with it is not ready, one that dropped it is an I/O
// error; a job waiting, printing or done is no failure, and neither is a
// number the protocol does not name.
std::optional<ErrorCode> job_state_failure(int state);

}  // namespace qv
