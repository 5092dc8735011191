#include "port/wait_clock.h"

#include <algorithm>

namespace qv {

namespace {

constexpr std::chrono::milliseconds kLongestPoll{60'000};

}  // namespace

std::chrono::milliseconds Deadline::left() const
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(end_ - clock_.now());
    return std::max(left, std::chrono::milliseconds::zero());
}

int Deadline::poll_timeout() const { return static_cast<int>(std::min(left(), kLongestPoll).count()); }

}  // namespace qv
