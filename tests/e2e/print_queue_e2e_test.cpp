// The real program with LPT1: pointed at a print queue of a real CUPS
// scheduler that the test starts on a private socket. The queue is raw and
// delivers to a network printer of the test on the loopback interface, so
// what the printer receives is exactly what the program sent.

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <thread>
#include <string>
#include <vector>

#include "support/cups_scheduler.h"
#include "support/expected_commands.h"
#include "support/host_calls.h"
#include "support/process.h"
#include "support/raw_queue_test.h"
#include "support/tcp_listener.h"

namespace qv {
namespace {

using namespace std::chrono_literals;
using test::expect_fatal_report;
using test::visible;

const std::string kQueue = "laser";

// The program on the target with the scheduler as CUPS_SERVER, the keys on
// a pipe, in the C locale (a report's letters beyond ASCII escaped).
test::ProcessResult run_against(const test::CupsScheduler& scheduler, const std::string& target,
                                const std::string& keys, const std::vector<std::string>& arguments = {})
{
    test::ProcessRun run;
    run.environment = scheduler.client_environment();
    run.environment.emplace_back("QUORVANTELLE_LPT1", target);
    run.environment.emplace_back("LC_ALL", "C");
    run.arguments = arguments;
    run.standard_input = keys;
    return test::run_quorvantelle(run);
}

class PrintQueue : public test::RawQueueTest {
protected:
    PrintQueue() : RawQueueTest(kQueue) {}

    // The keys on a pipe, LPT1: on the target, the scheduler as CUPS_SERVER.
    test::ProcessResult run_on(const std::string& target, const std::string& keys)
    {
        return run_against(*scheduler_, target, keys);
    }
};

class DeliveredThroughTheQueue : public PrintQueue, public ::testing::WithParamInterface<const char*> {};

TEST_P(DeliveredThroughTheQueue, EachCommandIsOneJobThatArrivesExactly)
{
    // "cups:" alone takes the scheduler's default queue.
    scheduler_->run_tool("lpadmin", {"-d", kQueue});
    const test::ProcessResult result = run_on(GetParam(), "E;");
    ASSERT_NO_FATAL_FAILURE(expect_reset_and_test_print_delivered(result));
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

// Queue names as the spooler has them, all on one scheduler: each case
// brings a queue and a printer of its own.
class QueueNames : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        try {
            scheduler_ = std::make_unique<test::CupsScheduler>();
        } catch (const std::exception& error) {
            setup_failure_ = error.what();
        }
    }
    static void TearDownTestSuite() { scheduler_.reset(); }
    void SetUp() override
    {
        if (!scheduler_)
            FAIL() << "the CUPS scheduler for the test could not be set up: " << setup_failure_;
    }

    static std::unique_ptr<test::CupsScheduler> scheduler_;
    static std::string setup_failure_;
};

std::unique_ptr<test::CupsScheduler> QueueNames::scheduler_;
std::string QueueNames::setup_failure_;

// A name in UTF-8, as lpadmin takes it; and one whose "%27" the spooler
// would read as a quote in a request path that does not encode its "%".
TEST_F(QueueNames, EveryNameTheSpoolerTakesGetsItsStatusAndItsJobs)
{
    struct Case {
        std::string name;
        std::string shown;  // in the report, escaped as every spooler text is
    };
    for (const Case& c : {Case{"qü", "q\\xC3\\xBC"}, Case{"q%27x", "q%27x"}}) {
        SCOPED_TRACE(c.name);
        test::TcpListener printer;
        scheduler_->add_raw_queue(c.name, printer.uri());

        const test::ProcessResult status = run_against(*scheduler_, "cups:" + c.name, "", {"--status"});
        EXPECT_EQ(status.exit_status, 0) << visible(status.standard_output);
        EXPECT_TRUE(status.standard_output.starts_with("Queue: " + c.shown + "\nPrinter: ")) << status.standard_output;
        EXPECT_NE(status.standard_output.find("\nStatus: idle"), std::string::npos) << status.standard_output;

        const test::ProcessResult printed = run_against(*scheduler_, "cups:" + c.name, "E");
        EXPECT_EQ(printed.exit_status, 0) << visible(printed.standard_output);
        const std::vector<std::string> received = printer.ended_connections(1, 15s);
        ASSERT_EQ(received.size(), 1u) << scheduler_->error_log();
        EXPECT_EQ(visible(received[0]), visible(test::fixed_command("E", "\r\n")));
    }
}

// lpadmin refuses these names, so no queue has one; the spooler forbids a
// request path with a quote in it, even encoded, which is not the answer
// for a queue that is not there.
TEST_F(QueueNames, ANameNoQueueCanHaveIsUnavailable)
{
    for (const std::string name : {"q'x", "q\"x", "q\\x", "q?x"}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(scheduler_->add_raw_queue(name, "socket://127.0.0.1:9"), std::runtime_error);
        expect_fatal_report(run_against(*scheduler_, "cups:" + name, "E"), 68, "Device unavailable");
        test::expect_status_failure(run_against(*scheduler_, "cups:" + name, "", {"--status"}), 68, "Device unavailable");
    }
}

// A spooler that names its default queue only to a user with a password,
// which the program never gives: "cups:" is refused, as a queue of such a
// spooler is, while its queues are still there by name.
TEST(DefaultQueueLookupRefused, IsPermissionDeniedAndNamedQueuesStillPrint)
{
    test::TcpListener printer;
    std::unique_ptr<test::CupsScheduler> scheduler;
    try {
        scheduler = std::make_unique<test::CupsScheduler>(test::DefaultQueueLookup::NeedsPassword);
        scheduler->add_raw_queue(kQueue, printer.uri());
        scheduler->run_tool("lpadmin", {"-d", kQueue});
    } catch (const std::exception& error) {
        FAIL() << "the CUPS scheduler for the test could not be set up: " << error.what();
    }

    expect_fatal_report(run_against(*scheduler, "cups:", "E"), 70, "Permission denied");
    test::expect_status_failure(run_against(*scheduler, "cups:", "", {"--status"}), 70, "Permission denied");
    EXPECT_EQ(printer.accepted(), 0u);

    const test::ProcessResult named = run_against(*scheduler, "cups:" + kQueue, "E");
    EXPECT_EQ(named.exit_status, 0) << visible(named.standard_output);
    EXPECT_EQ(printer.ended_connections(1, 15s).size(), 1u) << scheduler->error_log();
}

// The program on the target with the spooler at 127.0.0.1:port, a limit of
// 2 seconds for every network wait, and a time limit past it by a little
// for starting and reporting: libcups's own waits are a minute each.
test::ProcessResult run_on_spooler(std::uint16_t port, const std::string& target,
                                   const std::vector<std::string>& arguments, bool encrypted = false)
{
    test::ProcessRun run;
    run.environment = {{"CUPS_SERVER", "127.0.0.1:" + std::to_string(port)},
                       {"QUORVANTELLE_LPT1", target},
                       {"QUORVANTELLE_NET_TIMEOUT", "2"}};
    if (encrypted)
        run.environment.emplace_back("CUPS_ENCRYPTION", "Required");
    run.arguments = arguments;
    run.standard_input = "E";
    run.time_limit = 6s;
    return test::run_quorvantelle(run);
}

// A spooler that takes the connection and never answers: every wait ends by
// the program's own limit (2 seconds here), though libcups by itself would
// look again on a connection of its own and wait its own minutes.
struct SilentSpoolerCase {
    const char* name;
    std::string target;
    std::vector<std::string> arguments;
    bool encrypted = false;  // the connection's TLS handshake waits too
};

std::ostream& operator<<(std::ostream& out, const SilentSpoolerCase& c) { return out << c.name; }

class SilentSpooler : public ::testing::TestWithParam<SilentSpoolerCase> {};

TEST_P(SilentSpooler, IsATimeoutWithinTheLimit)
{
    test::TcpListener spooler(test::TcpListener::Behaviour::NeverReads);
    const test::ProcessResult result = run_on_spooler(spooler.port(), GetParam().target, GetParam().arguments, GetParam().encrypted);
    ASSERT_FALSE(result.timed_out) << "still waiting past the limit";
    test::expect_failure_report(result, GetParam().arguments, 24, "Device timeout");
    EXPECT_GE(spooler.accepted(), 1u) << "the spooler was never asked";
}

INSTANTIATE_TEST_SUITE_P(
    Spooler, SilentSpooler,
    ::testing::Values(SilentSpoolerCase{"NamedQueue", "cups:laser", {}},
                      SilentSpoolerCase{"DefaultQueue", "cups:", {}},
                      SilentSpoolerCase{"StatusOfTheQueue", "cups:laser", {"--status"}},
                      SilentSpoolerCase{"EncryptedNamedQueue", "cups:laser", {}, true},
                      SilentSpoolerCase{"EncryptedStatusOfTheQueue", "cups:laser", {"--status"}, true}),
    [](const auto& info) { return std::string(info.param.name); });


// A spooler of the test's own on the loopback interface. It answers each
// request on the first connection it takes, and takes every later one
// without ever answering: a slow look elsewhere for the queue would wait on
// those.
enum class SpoolerAnswer {
    // "Not found" (client-error-not-found), as a scheduler answers for a
    // queue it does not have.
    NotFound,
    // An answer that begins and then comes a byte every 100 ms, for ever:
    // never idle long enough for a time-out that waits for silence.
    Trickles,
};

class ScriptedSpooler {
public:
    explicit ScriptedSpooler(SpoolerAnswer answer) : answer_(answer)
    {
        listen_fd_ = test::bound_socket(AF_INET, port_);
        if (::listen(listen_fd_, 16) != 0)
            test::host_failed("listen");
        server_ = std::thread([this] { serve(); });
    }
    ~ScriptedSpooler()
    {
        stop_ = true;
        server_.join();
        for (const int fd : connections_)
            ::close(fd);
        ::close(listen_fd_);
    }

    std::uint16_t port() const { return port_; }
    std::size_t answered() const { return answered_; }

private:
    // Waits up to 100 ms for the descriptor to be readable; false on stop.
    bool readable(int fd)
    {
        for (;;) {
            if (stop_)
                return false;
            pollfd entry{fd, POLLIN, 0};
            if (::poll(&entry, 1, 100) > 0)
                return true;
        }
    }

    void serve()
    {
        while (readable(listen_fd_)) {
            const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            connections_.push_back(fd);
            if (connections_.size() == 1)
                answer_requests(fd);
        }
    }

    // Reads one HTTP request after another, each whole (headers, then its
    // Content-Length of body after a 100 Continue where it asks for one),
    // and answers each with an IPP "not found".
    void answer_requests(int fd)
    {
        std::string bytes;
        for (;;) {
            std::size_t end = bytes.find("\r\n\r\n");
            while (end == std::string::npos) {
                if (!read_more(fd, bytes))
                    return;
                end = bytes.find("\r\n\r\n");
            }
            std::string headers = bytes.substr(0, end);
            for (char& c : headers)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            bytes.erase(0, end + 4);
            if (headers.find("expect: 100-continue") != std::string::npos)
                send_all(fd, "HTTP/1.1 100 Continue\r\n\r\n");
            const std::size_t length_at = headers.find("content-length:");
            const std::size_t length =
                length_at == std::string::npos ? 0 : std::strtoul(headers.c_str() + length_at + 15, nullptr, 10);
            while (bytes.size() < length)
                if (!read_more(fd, bytes))
                    return;
            bytes.erase(0, length);
            ++answered_;
            if (answer_ == SpoolerAnswer::Trickles) {
                trickle(fd);
                return;
            }
            send_all(fd, response(not_found_ipp()));
        }
    }

    bool read_more(int fd, std::string& bytes)
    {
        if (!readable(fd))
            return false;
        char chunk[4096];
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got <= 0)
            return false;
        bytes.append(chunk, static_cast<std::size_t>(got));
        return true;
    }

    static void send_all(int fd, const std::string& bytes)
    {
        for (std::size_t sent = 0; sent < bytes.size();) {
            const ssize_t put = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (put <= 0)
                return;
            sent += static_cast<std::size_t>(put);
        }
    }

    static std::string attribute(char tag, const std::string& name, const std::string& value)
    {
        auto two = [](std::size_t n) { return std::string{static_cast<char>(n >> 8), static_cast<char>(n & 0xff)}; };
        return std::string(1, tag) + two(name.size()) + name + two(value.size()) + value;
    }

    static std::string response(const std::string& ipp, std::size_t length = 0)
    {
        return "HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\nContent-Length: " +
               std::to_string(length ? length : ipp.size()) + "\r\n\r\n" + ipp;
    }

    static std::string not_found_ipp()
    {
        // IPP 2.0, status 0x0406, request 1, the operation attributes every
        // answer carries, end of attributes.
        return std::string("\x02\x00\x04\x06\x00\x00\x00\x01\x01", 9) +
               attribute('\x47', "attributes-charset", "utf-8") +
               attribute('\x48', "attributes-natural-language", "en") + "\x03";
    }

    // A successful answer whose first attribute has a name of 32000 bytes,
    // sent a byte at a time.
    void trickle(int fd)
    {
        send_all(fd, response(std::string("\x02\x00\x00\x00\x00\x00\x00\x01\x01\x47\x7d\x00", 12), 100'000));
        while (!stop_) {
            send_all(fd, "a");
            std::this_thread::sleep_for(100ms);
        }
    }

    SpoolerAnswer answer_;
    int listen_fd_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<std::size_t> answered_{0};
    std::vector<int> connections_;
    std::thread server_;
};

// Whatever the spooler answers, every wait ends by the program's limit.
// Where it says it has no such queue, that is the answer: no further look
// on connections of libcups's own, with its own minute-long waits. An
// answer that keeps coming, slowly, ends at the limit all the same.
struct ScriptedSpoolerCase {
    const char* name;
    SpoolerAnswer answer;
    std::vector<std::string> arguments;
    int status;
    const char* message;
};

std::ostream& operator<<(std::ostream& out, const ScriptedSpoolerCase& c) { return out << c.name; }

class SpoolerAnswers : public ::testing::TestWithParam<ScriptedSpoolerCase> {};

TEST_P(SpoolerAnswers, EndWithinTheLimit)
{
    ScriptedSpooler spooler(GetParam().answer);
    const test::ProcessResult result = run_on_spooler(spooler.port(), "cups:laser", GetParam().arguments);
    ASSERT_FALSE(result.timed_out) << "still waiting past the limit";
    test::expect_failure_report(result, GetParam().arguments, GetParam().status, GetParam().message);
    EXPECT_GE(spooler.answered(), 1u) << "the spooler was never asked";
}

INSTANTIATE_TEST_SUITE_P(
    Spooler, SpoolerAnswers,
    ::testing::Values(ScriptedSpoolerCase{"NoSuchQueue", SpoolerAnswer::NotFound, {}, 68, "Device unavailable"},
                      ScriptedSpoolerCase{"NoSuchQueueForTheStatus", SpoolerAnswer::NotFound, {"--status"}, 68,
                                          "Device unavailable"},
                      ScriptedSpoolerCase{"Trickles", SpoolerAnswer::Trickles, {}, 24, "Device timeout"},
                      ScriptedSpoolerCase{"TricklesForTheStatus", SpoolerAnswer::Trickles, {"--status"}, 24,
                                          "Device timeout"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qv
