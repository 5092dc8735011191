#include "support/raw_queue_test.h"

#include <chrono>
#include <exception>
#include <thread>

namespace qv::test {

using namespace std::chrono_literals;

void RawQueueTest::start(SchedulerSetup setup, const std::string& device_uri)
{
    try {
        scheduler_ = std::make_unique<CupsScheduler>(setup);
        scheduler_->add_raw_queue(queue_, device_uri.empty() ? printer_.uri() : device_uri);
    } catch (const std::exception& error) {
        FAIL() << "the CUPS scheduler for the test could not be set up: " << error.what();
    }
}

std::vector<std::string> RawQueueTest::completed_jobs(std::size_t count) const
{
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    std::vector<std::string> jobs = scheduler_->completed_jobs(queue_);
    while (jobs.size() < count && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(50ms);
        jobs = scheduler_->completed_jobs(queue_);
    }
    return jobs;
}

void RawQueueTest::expect_no_job() const
{
    EXPECT_EQ(scheduler_->pending_jobs(queue_), std::vector<std::string>{});
    EXPECT_EQ(scheduler_->completed_jobs(queue_), std::vector<std::string>{});
    EXPECT_EQ(printer_.accepted(), 0u);
}

}  // namespace qv::test
