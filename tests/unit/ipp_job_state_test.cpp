// A job just handed to an IPP printer: the states that are a failure, and
// the report each gives.

#include "port/ipp_job_state.h"

#include <gtest/gtest.h>

#include <optional>

namespace qv {
namespace {

struct JobStateCase {
    int state;
    std::optional<ErrorCode> failure;
};

TEST(IppJobState, StoppedIsNotReadyDroppedIsAnIoErrorTheRestNoFailure)
{
    const JobStateCase cases[] = {
        {3, std::nullopt},                // pending
        {4, std::nullopt},                // pending-held
        {5, std::nullopt},                // processing
        {6, ErrorCode::DeviceTimeout},    // processing-stopped
        {7, ErrorCode::DeviceIoError},    // canceled
        {8, ErrorCode::DeviceIoError},    // aborted
        {9, std::nullopt},                // completed
        {0, std::nullopt},  {-1, std::nullopt}, {10, std::nullopt},
    };
    for (const JobStateCase& c : cases)
        EXPECT_EQ(job_state_failure(c.state), c.failure) << c.state;
}

}  // namespace
}  // namespace qv
