// A test with a CUPS scheduler of its own and one raw queue on it that
// delivers to a network printer of the test's, so that what the printer
// receives is exactly what the queue was given.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "support/cups_scheduler.h"
#include "support/process.h"
#include "support/tcp_listener.h"

namespace qv::test {

class RawQueueTest : public ::testing::Test {
protected:
    explicit RawQueueTest(std::string queue) : queue_(std::move(queue)) {}

    // The scheduler with the queue, which sends to the device URI (the
    // test's printer unless another is named). A scheduler that does not
    // start is a failure, never a skip: the test would otherwise pass on a
    // machine that cannot run it.
    void start(SchedulerSetup setup = {}, const std::string& device_uri = {});
    void SetUp() override { start(); }

    // The queue's completed jobs once there are count of them, or what
    // there were when the limit passed.
    std::vector<std::string> completed_jobs(std::size_t count) const;
    // Nothing was queued and nothing reached the printer.
    void expect_no_job() const;
    // The program, given "E;", ended well, and each of the two commands
    // was a job of its own that completed and reached the printer exactly.
    void expect_reset_and_test_print_delivered(const ProcessResult& result);

    const std::string queue_;
    TcpListener printer_;
    std::unique_ptr<CupsScheduler> scheduler_;
};

}  // namespace qv::test
