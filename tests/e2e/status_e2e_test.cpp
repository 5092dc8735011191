// quorvantelle --status, the real program against the tests' own PJL
// printer on the loopback interface and on pseudo-terminals standing in for
// a printer device and a serial port, and against a private CUPS scheduler
// for a print queue.

#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "support/cups_scheduler.h"
#include "support/expected_commands.h"
#include "support/pjl_printer.h"
#include "support/process.h"
#include "support/pty_device.h"
#include "support/raw_queue_test.h"
#include "support/tcp_listener.h"
#include "support/terminal_program.h"
#include "support/tmux_session.h"

namespace qv {
namespace {

using namespace std::chrono_literals;
using test::eventually;
using test::PjlBehaviour;
using test::visible;

const std::string kFactoryDefaults =
    "Defaults: ORIENTATION=PORTRAIT, PAPER=LETTER, COPIES=1, DUPLEX=OFF, BINDING=LONGEDGE\n";
const std::string kFullReport =
    "Printer: HP LaserJet 4\nStatus: 00 READY (code 10001, online)\nPages: 1234\n" + kFactoryDefaults;
// A failure's report line goes to the standard error, ended by LF.
const std::string kTimeoutReport = "Device timeout in module QUORVANT at address 1000:02B6\n";

struct StatusCase {
    const char* name;
    PjlBehaviour behaviour;
    std::string report;
    int status;
    std::string failure;  // the standard error
};

void PrintTo(const StatusCase& c, std::ostream* out) { *out << c.name; }

test::ProcessResult run_status(const std::vector<std::pair<std::string, std::string>>& environment,
                               const std::vector<std::string>& arguments = {"--status"},
                               std::chrono::milliseconds limit = 8s)
{
    test::ProcessRun run;
    run.arguments = arguments;
    run.environment = environment;
    run.time_limit = limit;
    return test::run_quorvantelle(run);
}

// The job as the printer got it: one status query with a token of its own.
void expect_status_query(const std::string& job)
{
    const std::string start = "\x1B%-12345X@PJL\r\n@PJL ECHO QV";
    const std::string end = "\r\n@PJL INFO ID\r\n@PJL INFO STATUS\r\n@PJL INFO PAGECOUNT\r\n"
                            "@PJL DINQUIRE ORIENTATION\r\n@PJL DINQUIRE PAPER\r\n@PJL DINQUIRE COPIES\r\n"
                            "@PJL DINQUIRE DUPLEX\r\n@PJL DINQUIRE BINDING\r\n\x1B%-12345X";
    EXPECT_TRUE(job.starts_with(start) && job.ends_with(end)) << visible(job);
    EXPECT_LT(job.size(), start.size() + end.size() + 24) << visible(job);
}

const std::vector<StatusCase> kNetworkCases{
    {"Answers", PjlBehaviour::Answers, kFullReport, 0, ""},
    {"OldAnswerAndUstatusBeforeOurs", PjlBehaviour::OldAnswersFirst, kFullReport, 0, ""},
    {"BarePageCount", PjlBehaviour::BarePageCount, kFullReport, 0, ""},
    {"MixedCaseOnline", PjlBehaviour::MixedCase, kFullReport, 0, ""},
    {"QuestionMarks", PjlBehaviour::Unknown, "Printer: unknown\nStatus: unknown\nPages: unknown\n", 0, ""},
    {"HalfThenStops", PjlBehaviour::HalfThenStops, "Printer: HP LaserJet 4\nStatus: unknown\nPages: unknown\n", 0, ""},
    {"ControlsInId", PjlBehaviour::ControlsInId,
     "Printer: Laser\\x1B[2J\\x07Jet\\x9B31m 4\nStatus: 00 READY (code 10001, online)\nPages: 1234\n" +
         kFactoryDefaults,
     0, ""},
    {"EndlessStreamWithoutFormFeed", PjlBehaviour::Endless, "Printer: unknown\nStatus: unknown\nPages: unknown\n", 0, ""},
    {"NeverAnswers", PjlBehaviour::Silent, "", 24, kTimeoutReport},
};

class NetworkStatus : public ::testing::TestWithParam<StatusCase> {};

TEST_P(NetworkStatus, ReportsWhatThePrinterSaidOnTheJobsOwnConnection)
{
    test::PjlNetworkPrinter printer(GetParam().behaviour);
    const test::ProcessResult result =
        run_status({{"QUORVANTELLE_LPT1", printer.uri()}, {"QUORVANTELLE_NET_TIMEOUT", "1"}});
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.exit_status, GetParam().status);
    EXPECT_EQ(visible(result.standard_output), visible(GetParam().report));
    EXPECT_EQ(visible(result.standard_error), visible(GetParam().failure));
    // However much the printer says, the program holds little of it.
    EXPECT_LT(result.max_resident_kib, 64 * 1024);
    const std::vector<std::string> jobs = printer.jobs(1, 5s);
    ASSERT_EQ(jobs.size(), 1u);
    expect_status_query(jobs[0]);
}

INSTANTIATE_TEST_SUITE_P(Printers, NetworkStatus, ::testing::ValuesIn(kNetworkCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A printer that leaves bytes in front of its echo, on the echo's own line.
struct LeftoverCase {
    const char* name;
    std::string bytes;
};

void PrintTo(const LeftoverCase& c, std::ostream* out) { *out << c.name; }

class LeftoverBeforeTheEcho : public ::testing::TestWithParam<LeftoverCase> {};

TEST_P(LeftoverBeforeTheEcho, StillGivesTheWholeReport)
{
    test::PjlNetworkPrinter printer(PjlBehaviour::OldAnswersFirst);
    printer.say_before_echo(GetParam().bytes);
    const test::ProcessResult result =
        run_status({{"QUORVANTELLE_LPT1", printer.uri()}, {"QUORVANTELLE_NET_TIMEOUT", "1"}});
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(visible(result.standard_output), visible(kFullReport));
}

INSTANTIATE_TEST_SUITE_P(
    Printers, LeftoverBeforeTheEcho,
    ::testing::Values(LeftoverCase{"Nul", std::string(1, '\0')}, LeftoverCase{"Letter", "x"},
                      LeftoverCase{"Escape", "\x1B"}, LeftoverCase{"ByteFF", "\xFF"}, LeftoverCase{"At", "@"},
                      LeftoverCase{"CutOffUstatus", "@PJL USTATUS DEVICE\r\nCODE=10001\r\nDISP"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LeftoverBeforeTheEcho, NulsWaitingInThePrinterDevice)
{
    test::PjlPtyPrinter printer(PjlBehaviour::Answers);
    printer.say_now(std::string(3, '\0'));
    const test::ProcessResult result = run_status({{"QUORVANTELLE_LPT1", printer.slave_path()}});
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(visible(result.standard_output), visible(kFullReport));
    expect_status_query(printer.received());
}

// A printer that sends more than the reader takes before its echo: the
// wait ends at the bound, and the report says so rather than a time-out.
std::string unsolicited_blocks(std::size_t at_least)
{
    const std::string block = "@PJL USTATUS DEVICE\r\nCODE=10001\r\nDISPLAY=\"00 READY\"\r\nONLINE=TRUE\r\n\f";
    std::string blocks;
    while (blocks.size() < at_least)
        blocks += block;
    return blocks;
}

const std::string kTooMuchReport = "LPT1: the printer sent 64 KiB without answering\n";

class TooMuchBeforeTheEcho : public ::testing::TestWithParam<LeftoverCase> {};

TEST_P(TooMuchBeforeTheEcho, EndsTheWaitAtTheReadersBoundAndSaysSo)
{
    test::PjlNetworkPrinter printer(PjlBehaviour::Answers);
    printer.say_before_echo(GetParam().bytes);
    const test::ProcessResult result =
        run_status({{"QUORVANTELLE_LPT1", printer.uri()}, {"QUORVANTELLE_NET_TIMEOUT", "5"}}, {"--status"}, 4s);
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.exit_status, 76);
    EXPECT_EQ(visible(result.standard_output), visible(kTooMuchReport));
}

INSTANTIATE_TEST_SUITE_P(Printers, TooMuchBeforeTheEcho,
                         ::testing::Values(LeftoverCase{"MebibyteOfJunk", std::string(1 << 20, 'x')},
                                           LeftoverCase{"UnsolicitedBlocks", unsolicited_blocks(70'000)}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DeviceStatusBounds, PrinterDeviceThatSendsPastTheBoundBeforeItsEcho)
{
    test::PjlPtyPrinter printer(PjlBehaviour::Answers);
    printer.say_before_echo(std::string(1 << 20, '\0'));
    const test::ProcessResult result = run_status({{"QUORVANTELLE_LPT1", printer.slave_path()}}, {"--status"}, 5s);
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.exit_status, 76);
    EXPECT_EQ(visible(result.standard_output), visible(kTooMuchReport));
}

// The printer's letters as they are where the locale is UTF-8; its
// controls, also written as UTF-8, and broken sequences escaped in any.
TEST(StatusOutput, PrinterTextIsShownInTheLocalesCharacters)
{
    const struct {
        const char* locale;
        std::string printer;
    } cases[] = {
        {"C.UTF-8", "Printer: Drucker Gr\xC3\xB6\xC3\x9F" "e \\xC2\\x9B2J \\xC3(\n"},
        {"C", "Printer: Drucker Gr\\xC3\\xB6\\xC3\\x9Fe \\xC2\\x9B2J \\xC3(\n"},
    };
    for (const auto& c : cases) {
        test::PjlNetworkPrinter printer(PjlBehaviour::Utf8Id);
        const test::ProcessResult result =
            run_status({{"QUORVANTELLE_LPT1", printer.uri()}, {"LC_ALL", c.locale}, {"LANG", c.locale}});
        EXPECT_EQ(result.exit_status, 0) << c.locale;
        EXPECT_EQ(visible(result.standard_output),
                  visible(c.printer + "Status: 00 READY (code 10001, online)\nPages: 1234\n" + kFactoryDefaults))
            << c.locale;
    }
}

const std::vector<StatusCase> kDeviceCases{
    {"Answers", PjlBehaviour::Answers, kFullReport, 0, ""},
    {"OldAnswerAndUstatusBeforeOurs", PjlBehaviour::OldAnswersFirst, kFullReport, 0, ""},
    {"ControlsInId", PjlBehaviour::ControlsInId,
     "Printer: Laser\\x1B[2J\\x07Jet\\x9B31m 4\nStatus: 00 READY (code 10001, online)\nPages: 1234\n" +
         kFactoryDefaults,
     0, ""},
    {"EndlessStreamWithoutFormFeed", PjlBehaviour::Endless, "Printer: unknown\nStatus: unknown\nPages: unknown\n", 0, ""},
};

class DeviceStatus : public ::testing::TestWithParam<StatusCase> {};

TEST_P(DeviceStatus, PrinterDeviceAndSerialPortReadTheAnswersBack)
{
    for (const bool serial : {false, true}) {
        SCOPED_TRACE(serial ? "COM2:" : "LPT1:");
        test::PjlPtyPrinter printer(GetParam().behaviour);
        const test::ProcessResult result =
            serial ? run_status({{"QUORVANTELLE_COM2", printer.slave_path()}}, {"2", "--status"})
                   : run_status({{"QUORVANTELLE_LPT1", printer.slave_path()}});
        EXPECT_FALSE(result.timed_out);
        EXPECT_EQ(result.exit_status, GetParam().status);
        EXPECT_EQ(visible(result.standard_output), visible(GetParam().report));
        EXPECT_LT(result.max_resident_kib, 64 * 1024);
        EXPECT_EQ(printer.wait_for_jobs(1, 2s), 1);
        expect_status_query(printer.received());
    }
}

INSTANTIATE_TEST_SUITE_P(Printers, DeviceStatus, ::testing::ValuesIn(kDeviceCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A printer device that is a terminal in the modes a new terminal has: the
// job goes out as it is, the printer's answers are not echoed back to it,
// and the terminal gets its own settings back.
TEST(DeviceStatusOnACookedTerminal, ReportsWithTheJobAsItIsAndTheSettingsBack)
{
    test::PjlPtyPrinter printer(PjlBehaviour::Answers, test::PtyModes::AsNew);
    const termios before = printer.line_mode();
    const test::ProcessResult result = run_status({{"QUORVANTELLE_LPT1", printer.slave_path()}});
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(visible(result.standard_output), visible(kFullReport));
    EXPECT_EQ(printer.wait_for_jobs(1, 2s), 1);
    expect_status_query(printer.received());
    EXPECT_TRUE(test::same_modes(printer.line_mode(), before));
}

TEST(DeviceStatusBounds, SilentPrinterDeviceIsDeviceTimeoutAfterTenSeconds)
{
    test::PjlPtyPrinter printer(PjlBehaviour::Silent);
    const auto start = std::chrono::steady_clock::now();
    const test::ProcessResult result = run_status({{"QUORVANTELLE_LPT1", printer.slave_path()}}, {"--status"}, 20s);
    const auto took = std::chrono::steady_clock::now() - start;
    test::expect_status_failure(result, 24, "Device timeout");
    EXPECT_GE(took, 9500ms);
    EXPECT_LT(took, 15s);
}

TEST(DeviceStatusBounds, DeviceThatGivesNothingBackCannotReadAndOneMissingIsUnavailable)
{
    const test::ProcessResult null = run_status({{"QUORVANTELLE_LPT1", "/dev/null"}});
    EXPECT_EQ(null.exit_status, 72);
    EXPECT_EQ(null.standard_output, "LPT1: cannot read the printer's answers\n");
    const test::ProcessResult missing = run_status({{"QUORVANTELLE_LPT1", "/nonexistent/lp9"}});
    test::expect_status_failure(missing, 68, "Device unavailable");
}

// A report that cannot reach the standard output (a full disk) is not a
// success: the standard error says so and the status is 74.
TEST(StatusOutput, ThatCannotBeWrittenIsStatus74)
{
    test::PjlNetworkPrinter printer(PjlBehaviour::Answers);
    for (const std::string argument : {"--status", "--help", "--version"}) {
        SCOPED_TRACE(argument);
        test::ProcessRun run;
        run.arguments = {argument};
        run.environment = {{"QUORVANTELLE_LPT1", printer.uri()}, {"QUORVANTELLE_NET_TIMEOUT", "2"}};
        run.standard_output_path = "/dev/full";
        const test::ProcessResult result = test::run_quorvantelle(run);
        EXPECT_EQ(result.exit_status, 74);
        EXPECT_EQ(result.standard_error, "quorvantelle: the standard output: No space left on device\n");
    }
    EXPECT_EQ(printer.jobs(1, 2s).size(), 1u) << "--status asked the printer";
}

TEST(DeviceStatusBounds, OnATerminalItPaintsNothingAndLeavesTheModesAlone)
{
    test::PjlNetworkPrinter printer(PjlBehaviour::Answers);
    test::PtyDevice terminal;
    const termios before = terminal.line_mode();
    test::ProcessRun run;
    run.arguments = {"--status"};
    run.environment = {{"QUORVANTELLE_LPT1", printer.uri()}, {"QUORVANTELLE_NET_TIMEOUT", "2"}};
    run.standard_output_path = terminal.slave_path();
    const test::ProcessResult result = test::run_quorvantelle(run);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(visible(terminal.read_all()), visible(kFullReport));
    EXPECT_TRUE(test::same_modes(before, terminal.line_mode()));
}

// The wait for answers after the job has gone out whole is not held: a
// signal ends it at once, well inside the answer limit (10 s on a device,
// 30 s on the network), with the signal's own status and a serial device
// given back as a normal close leaves it.
struct AnswerWaitCase {
    const char* name;
    const char* port;  // "LPT1", "COM1", or "NET" for the loopback printer as LPT1:
};

void PrintTo(const AnswerWaitCase& c, std::ostream* out) { *out << c.name; }

class SignalDuringTheAnswerWait : public ::testing::TestWithParam<AnswerWaitCase> {};

INSTANTIATE_TEST_SUITE_P(SilentPrinter, SignalDuringTheAnswerWait,
                         ::testing::Values(AnswerWaitCase{"PrinterDevice", "LPT1"},
                                           AnswerWaitCase{"SerialPort", "COM1"},
                                           AnswerWaitCase{"NetworkPrinter", "NET"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(SignalDuringTheAnswerWait, SigtermEndsItAtOnceWithTheDeviceGivenBack)
{
    const std::string port = GetParam().port;
    const bool serial = port == "COM1";
    std::unique_ptr<test::PjlPtyPrinter> device;
    std::unique_ptr<test::PjlNetworkPrinter> network;
    std::string target;
    if (port == "NET") {
        network = std::make_unique<test::PjlNetworkPrinter>(PjlBehaviour::Silent);
        target = network->uri();
    } else {
        // The printer device a terminal as a new one is, to be made raw.
        device = std::make_unique<test::PjlPtyPrinter>(PjlBehaviour::Silent,
                                                       serial ? test::PtyModes::Raw : test::PtyModes::AsNew);
        target = device->slave_path();
    }
    const termios before = device ? device->line_mode() : termios{};
    test::PaneRun run;
    run.program = QUORVANTELLE_BINARY;
    run.arguments = serial ? std::vector<std::string>{"1", "--status"} : std::vector<std::string>{"--status"};
    run.environment = {{serial ? "QUORVANTELLE_COM1" : "QUORVANTELLE_LPT1", target}};
    const auto pane = std::make_unique<test::TmuxSession>(run);
    const auto pid = pane->program_pid();
    ASSERT_TRUE(pid);
    ASSERT_EQ(device ? device->wait_for_jobs(1, 5s) : network->wait_for_jobs(1, 5s), 1) << "the job never came";
    if (serial) {
        ASSERT_TRUE(device->is_exclusive()) << "in use while it waits";
    }
    if (device) {
        ASSERT_FALSE(test::same_modes(device->line_mode(), before)) << "its own line settings while it waits";
    }

    ASSERT_EQ(::kill(*pid, SIGTERM), 0);
    const auto status = pane->wait_for_exit(3s);
    ASSERT_TRUE(status) << "still waiting for answers after the signal";
    EXPECT_EQ(*status, 128 + SIGTERM);
    if (device) {
        expect_status_query(device->received());
    } else {
        const std::vector<std::string> jobs = network->jobs(1, 2s);
        ASSERT_EQ(jobs.size(), 1u);
        expect_status_query(jobs.front());
    }
    if (device) {
        EXPECT_TRUE(test::same_modes(device->line_mode(), before)) << "its own line settings back";
    }
    if (serial) {
        EXPECT_FALSE(device->is_exclusive());
    }
}

// Nothing has gone to the printer while the connection is being made, so
// nothing holds Ctrl+C off: typed on the terminal, it ends the program at
// once, well inside the connect limit.
TEST(InterruptDuringTheConnect, EndsTheProgramAtOnceWith130)
{
    test::FullBacklogPort printer;
    test::TerminalRun run;
    run.arguments = {"--status"};
    run.environment = {{"QUORVANTELLE_LPT1", printer.uri()}, {"QUORVANTELLE_NET_TIMEOUT", "5"}};
    test::TerminalProgram program(run);
    ASSERT_TRUE(eventually([&] { return printer.has_a_waiting_connect(); })) << "the connect never began";
    program.type("\x03");
    const auto status = program.wait_for_exit(1s);
    ASSERT_TRUE(status) << "still connecting after Ctrl+C";
    EXPECT_EQ(*status, 128 + SIGINT);
}

class QueueStatus : public test::RawQueueTest {
protected:
    QueueStatus() : RawQueueTest("laser") {}
    // The device URI holds a password: it must never be shown.
    void SetUp() override { start({}, "socket://admin:s3cret@127.0.0.1:" + std::to_string(printer_.port())); }

    test::ProcessResult status_of(const std::string& target)
    {
        auto environment = scheduler_->client_environment();
        environment.emplace_back("QUORVANTELLE_LPT1", target);
        return run_status(environment);
    }
};

TEST_F(QueueStatus, ReportsTheSpoolersViewAndNeverTheDeviceUri)
{
    const test::ProcessResult ready = status_of("cups:laser");
    EXPECT_EQ(ready.exit_status, 0);
    const std::string& text = ready.standard_output;
    EXPECT_TRUE(text.starts_with("Queue: laser\nPrinter: ")) << text;
    EXPECT_NE(text.find("\nStatus: idle"), std::string::npos) << text;
    EXPECT_NE(text.find("\nReasons: none\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nAccepting jobs: yes\nQueued jobs: 0\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("s3cret"), std::string::npos) << text;
    EXPECT_EQ(text.find("127.0.0.1"), std::string::npos) << text;
    EXPECT_EQ(printer_.accepted(), 0u);  // nothing is sent to the printer

    scheduler_->run_tool("cupsreject", {"laser"});
    scheduler_->run_tool("cupsdisable", {"-r", "toner low", "laser"});
    const std::string stopped = status_of("cups:laser").standard_output;
    EXPECT_NE(stopped.find("\nStatus: stopped (toner low)\n"), std::string::npos) << stopped;
    EXPECT_NE(stopped.find("\nAccepting jobs: no\n"), std::string::npos) << stopped;
    EXPECT_NE(stopped.find("paused"), std::string::npos) << stopped;
}

TEST_F(QueueStatus, MissingQueueIsUnavailable)
{
    const test::ProcessResult result = status_of("cups:nosuchqueue");
    test::expect_status_failure(result, 68, "Device unavailable");
}

}  // namespace
}  // namespace qv
