#include "port/ipp_job_state.h"

#include <array>

#include "port/condition_table.h"

namespace qv {

namespace {

using JobStateRow = ConditionRow<ErrorCode>;

constexpr std::array kFailingJobStates{
    JobStateRow{ipp_number(IppJobState::ProcessingStopped), ErrorCode::DeviceTimeout},
    JobStateRow{ipp_number(IppJobState::Canceled), ErrorCode::DeviceIoError},
    JobStateRow{ipp_number(IppJobState::Aborted), ErrorCode::DeviceIoError},
};

}  // namespace

std::optional<ErrorCode> job_state_failure(int state) { return listed_meaning(kFailingJobStates, state); }

}  // namespace qv
