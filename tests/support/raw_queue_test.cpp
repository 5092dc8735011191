#include "support/raw_queue_test.h"

#include <chrono>
#include <exception>
#include <thread>

#include "support/expected_commands.h"
#include "support/visible_bytes.h"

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

void RawQueueTest::expect_reset_and_test_print_delivered(const ProcessResult& result)
{
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.exit_status, 0) << visible(result.standard_output);

    const std::vector<std::string> received = printer_.ended_connections(2, 15s);
    ASSERT_EQ(received.size(), 2u) << scheduler_->error_log();
    EXPECT_EQ(visible(received[0]), visible(fixed_command("E", "\r\n")));
    EXPECT_EQ(visible(received[1]), visible(test_print("\r\n")));
    EXPECT_EQ(completed_jobs(2).size(), 2u) << scheduler_->error_log();
}

}  // namespace qv::test
