// The real program with LPT1: pointed straight at an IPP printer: a queue
// of the tests' own CUPS scheduler on its loopback port, which is an IPP
// printer like any other. The queue is raw and delivers to a printer of the
// test, so what that printer receives is exactly what the program sent.

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/cups_scheduler.h"
#include "support/expected_commands.h"
#include "support/host_calls.h"
#include "support/pjl_printer.h"
#include "support/safe_ports.h"
#include "support/process.h"
#include "support/raw_queue_test.h"
#include "support/tcp_listener.h"

namespace qv {
namespace {

using namespace std::chrono_literals;
using test::expect_fatal_report;
using test::visible;

const std::string kQueue = "laser";
const std::string kCertificateFailed = "the printer's certificate failed its check (";
// The user the program runs as where the test runs as root.
constexpr uid_t kNobody = 65534;

class IppPrinter : public test::RawQueueTest {
protected:
    IppPrinter() : RawQueueTest(kQueue) {}

    // The program with LPT1: on the target; the scheduler is no spooler of
    // the program's here (a printer is reached with none), but its HOME
    // keeps any user's client.conf away.
    test::ProcessResult run_on(const std::string& target, const std::string& keys,
                               const std::vector<std::string>& arguments = {},
                               const std::string& encryption = "IfRequested")
    {
        test::ProcessRun run;
        run.environment = {{"HOME", scheduler_->socket_path() + ".home"},
                           {"CUPS_SERVER", scheduler_->socket_path() + ".unused"},
                           {"CUPS_ENCRYPTION", encryption},
                           {"QUORVANTELLE_LPT1", target},
                           {"QUORVANTELLE_NET_TIMEOUT", "5"}};
        run.arguments = arguments;
        run.standard_input = keys;
        return test::run_quorvantelle(run);
    }

    std::string uri(const std::string& scheme = "ipp") const { return scheduler_->printer_uri(kQueue, scheme); }
};

// Each command is a Print-Job of its own, sent as PCL where the printer
// lists PCL's type, else as plain bytes. The scheduler logs the type of
// each job: the one it was given, or for plain bytes (and only for them)
// the one it worked out itself, text/plain for these commands.
struct FormatCase {
    const char* name;
    bool knows_pcl;
    const char* logged_type;
};

std::ostream& operator<<(std::ostream& out, const FormatCase& c) { return out << c.name; }

class EachCommandAJob : public IppPrinter, public ::testing::WithParamInterface<FormatCase> {
    void SetUp() override { start({.knows_pcl = GetParam().knows_pcl}); }
};

TEST_P(EachCommandAJob, ArrivesExactlyInTheFormatThePrinterTakes)
{
    const test::ProcessResult result = run_on(uri(), "E;");
    ASSERT_NO_FATAL_FAILURE(expect_reset_and_test_print_delivered(result));

    const std::string log = scheduler_->error_log();
    const std::string logged = std::string("File of type ") + GetParam().logged_type + " queued";
    std::size_t jobs_of_type = 0;
    for (std::size_t at = log.find(logged); at != std::string::npos; at = log.find(logged, at + 1))
        ++jobs_of_type;
    EXPECT_EQ(jobs_of_type, 2u) << log;
}

INSTANTIATE_TEST_SUITE_P(Ipp, EachCommandAJob,
                         ::testing::Values(FormatCase{"PclListed", true, "application/vnd.hp-pcl"},
                                           FormatCase{"OnlyPlainBytes", false, "text/plain"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(IppPrinter, SchemeInAnyCaseAndTheDefaultPortsPath)
{
    std::string upper = uri();
    upper.replace(0, 3, "IPP");
    const test::ProcessResult result = run_on(upper, "A");
    EXPECT_EQ(result.exit_status, 0) << visible(result.standard_output);
    const std::vector<std::string> received = printer_.ended_connections(1, 15s);
    ASSERT_EQ(received.size(), 1u) << scheduler_->error_log();
    EXPECT_EQ(visible(received[0]), visible(test::fixed_command("A", "\r\n")));
}

// A printer that is stopped would hold the job for as long as it stays
// so, and one that takes no jobs takes none: a printer not ready.
class PrinterNotReady : public IppPrinter, public ::testing::WithParamInterface<const char*> {};

TEST_P(PrinterNotReady, IsTimeoutAndLeavesNoJob)
{
    scheduler_->run_tool(GetParam(), {kQueue});
    const test::ProcessResult result = run_on(uri(), "EA");
    expect_fatal_report(result, 24, "Device timeout");
    // Said of the printer itself: no queue of the user's to enable.
    EXPECT_NE(result.standard_output.find("LPT1: " + uri() +
                                          ": the printer is stopped or takes no jobs; see to the printer"),
              std::string::npos)
        << visible(result.standard_output);
    expect_no_job();
}

INSTANTIATE_TEST_SUITE_P(Ipp, PrinterNotReady, ::testing::Values("cupsdisable", "cupsreject"),
                         [](const auto& info) { return std::string(info.param); });

TEST_F(IppPrinter, PathThePrinterDoesNotHaveIsUnavailable)
{
    expect_fatal_report(run_on(scheduler_->printer_uri("no-such-printer"), "E"), 68, "Device unavailable");
    expect_no_job();
}

TEST_F(IppPrinter, MalformedAddressOpensNothing)
{
    expect_fatal_report(run_on("ipp://user:secret@127.0.0.1/printers/laser", "E"), 68, "Device unavailable");
    const test::ProcessResult status = run_on("ipp://127.0.0.1", "", {"--status"});
    EXPECT_EQ(status.exit_status, 68);
    expect_no_job();
}

// A self-signed certificate that nothing has said to trust: the check
// fails and is reported, and nothing goes out unencrypted instead.
TEST_F(IppPrinter, SelfSignedCertificateFailsItsCheck)
{
    // ipps:// from the first byte, and ipp:// that CUPS_ENCRYPTION has
    // upgraded to TLS as it connects.
    const std::vector<std::pair<std::string, std::string>> ways{{uri("ipps"), "IfRequested"}, {uri(), "Required"}};
    for (const auto& [target, encryption] : ways) {
        for (const std::vector<std::string>& arguments : {std::vector<std::string>{}, {"--status"}}) {
            const test::ProcessResult result = run_on(target, "E", arguments, encryption);
            EXPECT_FALSE(result.timed_out);
            test::expect_failure_report(result, arguments, 68, "Device unavailable");
            // The line after the report names the printer tried and why.
            const std::string& said = arguments.empty() ? result.standard_output : result.standard_error;
            const std::string advice = "Device unavailable in module QUORVANT at address 1000:02B6" +
                                       std::string(arguments.empty() ? "\r\n" : "\n") + "LPT1: " + target + ": " +
                                       kCertificateFailed;
            EXPECT_NE(said.find(advice), std::string::npos) << encryption << ": " << visible(said);
        }
    }
    expect_no_job();
}

// The program runs as a user of its own with a HOME of the test's: libcups
// keeps a user's certificates in ~/.cups/ssl (root's in /etc/cups/ssl, which
// a test must not touch).
test::ProcessResult status_as_user(const std::string& home, const std::string& target)
{
    test::ProcessRun run;
    run.environment = test::with_safe_ports({{"HOME", home}, {"QUORVANTELLE_LPT1", target}});
    if (::getuid() != 0) {
        run.arguments = {"--status"};
        return test::run_process(QUORVANTELLE_BINARY, run);
    }
    const auto give = [](const std::string& path) {
        if (::chown(path.c_str(), kNobody, kNobody) != 0)
            ADD_FAILURE() << "cannot give " << path << " to the user the program runs as";
    };
    give(home);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home))
        give(entry.path().string());
    run.arguments = {"--reuid=" + std::to_string(kNobody), "--regid=" + std::to_string(kNobody), "--clear-groups",
                     QUORVANTELLE_BINARY, "--status"};
    return test::run_process("/usr/bin/setpriv", run);
}

// The printer's certificate, once kept as libcups keeps a trusted one,
// passes; another printer's kept in its place fails, and says so.
TEST_F(IppPrinter, KeptCertificatePassesAndAnotherPrintersFails)
{
    // The scheduler makes its certificate at the first TLS connection.
    EXPECT_EQ(run_on(uri("ipps"), "", {"--status"}).exit_status, 68);
    const std::string certificate = scheduler_->certificate_path();
    ASSERT_FALSE(certificate.empty()) << "the scheduler made no certificate: " << scheduler_->error_log();

    test::TempDirectory home("quorvantelle-home");
    std::filesystem::create_directories(home.path() + "/.cups/ssl");
    const std::string kept = home.path() + "/.cups/ssl/127.0.0.1.crt";
    std::filesystem::copy_file(certificate, kept);
    const test::ProcessResult trusted = status_as_user(home.path(), uri("ipps"));
    EXPECT_EQ(trusted.exit_status, 0) << visible(trusted.standard_output) << trusted.standard_error;
    EXPECT_EQ(trusted.standard_output, "Printer: Local Raw Printer\nStatus: idle\nReasons: none\n"
                                       "Accepting jobs: yes\nQueued jobs: 0\n");

    test::CupsScheduler other;
    EXPECT_EQ(run_on(other.printer_uri("none", "ipps"), "", {"--status"}).exit_status, 68);
    ASSERT_FALSE(other.certificate_path().empty()) << other.error_log();
    std::filesystem::copy_file(other.certificate_path(), kept, std::filesystem::copy_options::overwrite_existing);
    const test::ProcessResult changed = status_as_user(home.path(), uri("ipps"));
    EXPECT_EQ(changed.exit_status, 68);
    // --status says why on the standard error.
    EXPECT_NE(changed.standard_error.find(kCertificateFailed + "it is not valid for this printer, or not the one "
                                                               "kept for it"),
              std::string::npos)
        << visible(changed.standard_error);
}

TEST_F(IppPrinter, StatusIsThePrintersOwnWithoutAQueueOrAnAddress)
{
    const test::ProcessResult ready = run_on(uri(), "", {"--status"});
    EXPECT_EQ(ready.exit_status, 0) << visible(ready.standard_output);
    EXPECT_EQ(ready.standard_output, "Printer: Local Raw Printer\nStatus: idle\nReasons: none\n"
                                     "Accepting jobs: yes\nQueued jobs: 0\n");
    EXPECT_EQ(printer_.accepted(), 0u);

    scheduler_->run_tool("cupsreject", {kQueue});
    scheduler_->run_tool("cupsdisable", {"-r", "toner low", kQueue});
    const test::ProcessResult stopped = run_on(uri(), "", {"--status"});
    EXPECT_EQ(stopped.exit_status, 0);
    EXPECT_EQ(stopped.standard_output, "Printer: Local Raw Printer\nStatus: stopped (toner low)\nReasons: paused\n"
                                       "Accepting jobs: no\nQueued jobs: 0\n");
}

// Marker levels as a backend leaves them in the scheduler's printers.conf:
// the printer asked itself and the spooler asked for its queue both list
// them, one Supplies: line each, with IPP's special levels spelled out.
TEST_F(IppPrinter, SuppliesAsTheBackendLeftThemInBothReports)
{
    scheduler_->add_printer_lines(kQueue, {"Attribute marker-names Black Toner,Drum,Waste Toner Box,Fuser",
                                           "Attribute marker-types toner,opc,waste-toner,fuser",
                                           "Attribute marker-levels 80,-3,40,-2"});
    const std::string supplies = "Supplies: Black Toner (toner): 80% left\n"
                                 "Supplies: Drum (drum): some remaining\n"
                                 "Supplies: Waste Toner Box (waste toner): 40% full\n"
                                 "Supplies: Fuser (fuser): unknown\n";
    const test::ProcessResult printer = run_on(uri(), "", {"--status"});
    EXPECT_EQ(printer.exit_status, 0) << visible(printer.standard_output);
    EXPECT_EQ(printer.standard_output, "Printer: Local Raw Printer\nStatus: idle\nReasons: none\n"
                                       "Accepting jobs: yes\nQueued jobs: 0\n" +
                                           supplies);

    test::ProcessRun run;
    run.environment = scheduler_->client_environment();
    run.environment.emplace_back("QUORVANTELLE_LPT1", "cups:" + kQueue);
    run.arguments = {"--status"};
    const test::ProcessResult queue = test::run_quorvantelle(run);
    EXPECT_EQ(queue.exit_status, 0) << visible(queue.standard_output);
    EXPECT_EQ(queue.standard_output, "Queue: laser\nPrinter: Local Raw Printer\nStatus: idle\nReasons: none\n"
                                     "Accepting jobs: yes\nQueued jobs: 0\n" +
                                         supplies);
    EXPECT_EQ(printer_.accepted(), 0u);
}

// An IPP job has no answer channel: the PJL job goes out whole, and the
// prompt row can only say that it was sent.
TEST(IppDefaults, OnePrintJobAndDefaultSent)
{
    test::PjlNetworkPrinter printer(test::PjlBehaviour::Answers);
    std::unique_ptr<test::CupsScheduler> scheduler;
    try {
        scheduler = std::make_unique<test::CupsScheduler>();
        scheduler->add_raw_queue(kQueue, printer.uri());
    } catch (const std::exception& error) {
        FAIL() << "the CUPS scheduler for the test could not be set up: " << error.what();
    }
    test::ProcessRun run;
    run.environment = {{"HOME", scheduler->socket_path() + ".home"},
                       {"QUORVANTELLE_LPT1", scheduler->printer_uri(kQueue)}};
    run.arguments = {"--defaults"};
    run.standard_input = "O\x1B";
    const test::ProcessResult result = test::run_quorvantelle(run);
    EXPECT_EQ(result.exit_status, 0) << visible(result.standard_output);
    EXPECT_NE(result.standard_output.find("Printer default sent"), std::string::npos);
    const std::vector<std::string> received = printer.jobs(1, 10s);
    ASSERT_EQ(received.size(), 1u) << scheduler->error_log();
    EXPECT_NE(received[0].find("@PJL DEFAULT PAPER=LETTER\r\n"), std::string::npos) << visible(received[0]);
    EXPECT_EQ(printer.defaults().at("PAPER"), "LETTER");
}

// A printer that takes the connection and never answers: every wait ends
// by the program's own limit (2 seconds here), TLS handshake included.
struct SilentCase {
    const char* name;
    const char* scheme;
    std::vector<std::string> arguments;
};

std::ostream& operator<<(std::ostream& out, const SilentCase& c) { return out << c.name; }

class SilentIppPrinter : public ::testing::TestWithParam<SilentCase> {};

TEST_P(SilentIppPrinter, IsATimeoutWithinTheLimit)
{
    test::TcpListener silent(test::TcpListener::Behaviour::NeverReads);
    test::ProcessRun run;
    run.environment = {{"QUORVANTELLE_LPT1", std::string(GetParam().scheme) + "://127.0.0.1:" +
                                                 std::to_string(silent.port()) + "/ipp/print"},
                       {"QUORVANTELLE_NET_TIMEOUT", "2"}};
    run.arguments = GetParam().arguments;
    run.standard_input = "E";
    run.time_limit = 6s;
    const test::ProcessResult result = test::run_quorvantelle(run);
    ASSERT_FALSE(result.timed_out) << "still waiting past the limit";
    test::expect_failure_report(result, run.arguments, 24, "Device timeout");
    EXPECT_GE(silent.accepted(), 1u) << "the printer was never asked";
}

INSTANTIATE_TEST_SUITE_P(Ipp, SilentIppPrinter,
                         ::testing::Values(SilentCase{"Command", "ipp", {}},
                                           SilentCase{"Status", "ipp", {"--status"}},
                                           SilentCase{"EncryptedCommand", "ipps", {}},
                                           SilentCase{"EncryptedStatus", "ipps", {"--status"}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qv
