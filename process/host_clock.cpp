#include "process/host_clock.h"

#include <thread>

namespace qv {

namespace {

class HostClock final : public WaitClock {
public:
    TimePoint now() noexcept override { return std::chrono::steady_clock::now(); }
    void sleep(std::chrono::milliseconds length) noexcept override { std::this_thread::sleep_for(length); }
};

}  // namespace

WaitClock& host_clock()
{
    static HostClock clock;
    return clock;
}

}  // namespace qv
