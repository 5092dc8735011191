#include "port/ipp_job_state.h"

#include <array>

namespace qv {

namespace {

struct JobStateRow {
    IppJobState state;
    ErrorCode failure;
};

constexpr std::array kFailingJobStates{
    JobStateRow{IppJobState::ProcessingStopped, ErrorCode::DeviceTimeout},
    JobStateRow{IppJobState::Canceled, ErrorCode::DeviceIoError},
    JobStateRow{IppJobState::Aborted, ErrorCode::DeviceIoError},
};

}  // namespace

std::optional<ErrorCode> job_state_failure(int state)
{
    for (const JobStateRow& row : kFailingJobStates)
        if (static_cast<int>(row.state) == state)
            return row.failure;
    return std::nullopt;
}

}  // namespace qv
