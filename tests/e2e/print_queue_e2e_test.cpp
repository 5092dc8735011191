// The real program with LPT1: pointed at a print queue of a real CUPS
// scheduler that the test starts on a private socket. The queue is raw and
// delivers to a network printer of the test on the loopback interface, so
// what the printer receives is exactly what the program sent.

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <thread>
#include <string>
#include <vector>

#include "support/cups_scheduler.h"
#include "support/expected_commands.h"
#include "support/process.h"
#include "support/tcp_listener.h"

namespace qv {
namespace {

using namespace std::chrono_literals;
using test::expect_fatal_report;
using test::visible;

const std::string kQueue = "laser";

class PrintQueue : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A scheduler that does not start is a failure, never a skip: the
        // test would otherwise pass on a machine that cannot run it.
        try {
            scheduler_ = std::make_unique<test::CupsScheduler>();
            scheduler_->add_raw_queue(kQueue, printer_.uri());
        } catch (const std::exception& error) {
            FAIL() << "the CUPS scheduler for the test could not be set up: " << error.what();
        }
    }

    // The keys on a pipe, LPT1: on the target, the scheduler as CUPS_SERVER.
    test::ProcessResult run_on(const std::string& target, const std::string& keys)
    {
        test::ProcessRun run;
        run.environment = scheduler_->client_environment();
        run.environment.emplace_back("QUORVANTELLE_LPT1", target);
        run.standard_input = keys;
        return test::run_quorvantelle(run);
    }

    // The queue's completed jobs once there are count of them, or what
    // there were when the limit passed.
    std::vector<std::string> completed_jobs(std::size_t count)
    {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        std::vector<std::string> jobs = scheduler_->completed_jobs(kQueue);
        while (jobs.size() < count && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(50ms);
            jobs = scheduler_->completed_jobs(kQueue);
        }
        return jobs;
    }

    // Nothing was queued and nothing reached the printer.
    void expect_no_job()
    {
        EXPECT_EQ(scheduler_->pending_jobs(kQueue), std::vector<std::string>{});
        EXPECT_EQ(scheduler_->completed_jobs(kQueue), std::vector<std::string>{});
        EXPECT_EQ(printer_.accepted(), 0u);
    }

    test::TcpListener printer_;
    std::unique_ptr<test::CupsScheduler> scheduler_;
};

class DeliveredThroughTheQueue : public PrintQueue, public ::testing::WithParamInterface<const char*> {};

TEST_P(DeliveredThroughTheQueue, EachCommandIsOneJobThatArrivesExactly)
{
    // "cups:" alone takes the scheduler's default queue.
    scheduler_->run_tool("lpadmin", {"-d", kQueue});
    const test::ProcessResult result = run_on(GetParam(), "E;");
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.exit_status, 0) << visible(result.standard_output);

    const std::vector<std::string> received = printer_.ended_connections(2, 15s);
    ASSERT_EQ(received.size(), 2u) << scheduler_->error_log();
    EXPECT_EQ(visible(received[0]), visible(test::fixed_command("E", "\r\n")));
    EXPECT_EQ(visible(received[1]), visible(test::test_print("\r\n")));
    EXPECT_EQ(completed_jobs(2).size(), 2u) << scheduler_->error_log();
    EXPECT_EQ(printer_.accepted(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Queue, DeliveredThroughTheQueue, ::testing::Values("cups:laser", "CUPS:laser", "cups:"),
                         [](const auto& info) {
                             return std::string(info.index == 0 ? "Named" : info.index == 1 ? "UpperCaseScheme"
                                                                                             : "Default");
                         });

TEST_F(PrintQueue, MissingQueueIsUnavailable)
{
    expect_fatal_report(run_on("cups:no-such-queue", "E"), 68, "Device unavailable");
    expect_no_job();
}

TEST_F(PrintQueue, NoDefaultQueueIsUnavailable)
{
    expect_fatal_report(run_on("cups:", "E"), 68, "Device unavailable");
    expect_no_job();
}

// A stopped queue would hold the job for as long as it stays stopped, and
// one that rejects jobs takes none: both are a printer that is not ready.
class QueueNotReady : public PrintQueue, public ::testing::WithParamInterface<const char*> {};

TEST_P(QueueNotReady, IsTimeoutAndLeavesNoJob)
{
    scheduler_->run_tool(GetParam(), {kQueue});
    expect_fatal_report(run_on("cups:" + kQueue, "EA"), 24, "Device timeout");
    expect_no_job();
}

INSTANTIATE_TEST_SUITE_P(Queue, QueueNotReady, ::testing::Values("cupsdisable", "cupsreject"),
                         [](const auto& info) { return std::string(info.param); });

TEST_F(PrintQueue, SchedulerThatIsNotThereIsUnavailable)
{
    test::ProcessRun run;
    run.environment = {{"CUPS_SERVER", scheduler_->socket_path() + ".missing"},
                       {"QUORVANTELLE_LPT1", "cups:" + kQueue}};
    run.standard_input = "E";
    expect_fatal_report(test::run_quorvantelle(run), 68, "Device unavailable");
    expect_no_job();
}

// A spooler that takes the connection and never answers: every wait ends by
// the program's own limit (2 seconds here), though libcups by itself would
// look again on a connection of its own and wait its own minutes.
struct SilentSpoolerCase {
    const char* name;
    std::string target;
    std::vector<std::string> arguments;
};

std::ostream& operator<<(std::ostream& out, const SilentSpoolerCase& c) { return out << c.name; }

class SilentSpooler : public ::testing::TestWithParam<SilentSpoolerCase> {};

TEST_P(SilentSpooler, IsATimeoutWithinTheLimit)
{
    test::TcpListener spooler(test::TcpListener::Behaviour::NeverReads);
    test::ProcessRun run;
    run.environment = {{"CUPS_SERVER", "127.0.0.1:" + std::to_string(spooler.port())},
                       {"QUORVANTELLE_LPT1", GetParam().target},
                       {"QUORVANTELLE_NET_TIMEOUT", "2"}};
    run.arguments = GetParam().arguments;
    run.standard_input = "E";
    // Past the limit, a little for starting and reporting: libcups's own
    // waits are a minute each.
    run.time_limit = 6s;
    const test::ProcessResult result = test::run_quorvantelle(run);
    ASSERT_FALSE(result.timed_out) << "still waiting past the limit";
    expect_fatal_report(result, 24, "Device timeout");
    EXPECT_GE(spooler.accepted(), 1u) << "the spooler was never asked";
}

INSTANTIATE_TEST_SUITE_P(
    Spooler, SilentSpooler,
    ::testing::Values(SilentSpoolerCase{"NamedQueue", "cups:laser", {}},
                      SilentSpoolerCase{"DefaultQueue", "cups:", {}},
                      SilentSpoolerCase{"StatusOfTheQueue", "cups:laser", {"--status"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qv
