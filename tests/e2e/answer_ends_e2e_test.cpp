// How the wait for a printer's answers ends, the real program against the
// tests' own PJL printer on every port: a printer that hangs up after the
// echo or without a word, one that answers only at the end of the job's
// data, and one that resets the connection. Each ends at once, with what
// was heard, and never spins while it waits.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "support/expected_commands.h"
#include "support/pjl_printer.h"
#include "support/process.h"
#include "support/tcp_listener.h"

namespace qv {
namespace {

using namespace std::chrono_literals;
using test::PjlBehaviour;
using test::visible;

// Far more than a wait that ends at once takes, far less than one that
// runs to the 10 s answer limit (or spins until then).
constexpr auto kQuickEnd = 5s;
constexpr std::chrono::microseconds kMostCpu = 1s;

enum class Port { Network, PrinterDevice, SerialPort };

// One printer on one port, and the program run against it.
class PrinterOnPort {
public:
    PrinterOnPort(Port port, PjlBehaviour behaviour) : port_(port)
    {
        if (port == Port::Network)
            network_ = std::make_unique<test::PjlNetworkPrinter>(behaviour);
        else
            device_ = std::make_unique<test::PjlPtyPrinter>(behaviour);
    }

    // The program with these arguments (the port digit added for COM1:),
    // the keys as its input, and the time it took.
    test::ProcessResult run(std::vector<std::string> arguments, const std::string& keys = "")
    {
        test::ProcessRun run;
        if (port_ == Port::SerialPort)
            arguments.insert(arguments.begin(), "1");
        run.arguments = arguments;
        run.standard_input = keys;
        if (port_ == Port::Network)
            run.environment = {{"QUORVANTELLE_LPT1", network_->uri()}, {"QUORVANTELLE_NET_TIMEOUT", "5"}};
        else
            run.environment = {{port_ == Port::SerialPort ? "QUORVANTELLE_COM1" : "QUORVANTELLE_LPT1",
                                device_->slave_path()}};
        run.time_limit = 20s;
        const auto start = std::chrono::steady_clock::now();
        test::ProcessResult result = test::run_quorvantelle(run);
        took = std::chrono::steady_clock::now() - start;
        return result;
    }

    std::chrono::steady_clock::duration took{};

private:
    Port port_;
    std::unique_ptr<test::PjlNetworkPrinter> network_;
    std::unique_ptr<test::PjlPtyPrinter> device_;
};

void expect_quick_and_idle(const test::ProcessResult& result, std::chrono::steady_clock::duration took)
{
    EXPECT_FALSE(result.timed_out);
    EXPECT_LT(took, kQuickEnd) << "waited as if the printer might still answer";
    EXPECT_LT(result.cpu_time, kMostCpu) << "spun while it waited";
}

const std::string kEchoAlone = "Printer: unknown\nStatus: unknown\nPages: unknown\n";

struct EndCase {
    const char* name;
    Port port;
    PjlBehaviour behaviour;
    std::string report;  // --status's
    int status;
    std::string defaults_message;  // --defaults's, for one key
};

void PrintTo(const EndCase& c, std::ostream* out) { *out << c.name; }

const std::vector<EndCase> kEndCases{
    {"EchoThenHangUpOnTheNetwork", Port::Network, PjlBehaviour::EchoThenHangsUp, kEchoAlone, 0,
     "Printer default sent"},
    {"EchoThenHangUpOnThePrinterDevice", Port::PrinterDevice, PjlBehaviour::EchoThenHangsUp, kEchoAlone, 0,
     "Printer default sent"},
    {"EchoThenHangUpOnTheSerialPort", Port::SerialPort, PjlBehaviour::EchoThenHangsUp, kEchoAlone, 0,
     "Printer default sent"},
    {"CloseWithoutAWordOnTheNetwork", Port::Network, PjlBehaviour::HangsUpWithoutAWord,
     "LPT1: the printer closed the connection without answering\n", 24, "Printer default sent"},
    {"HangUpWithoutAWordOnThePrinterDevice", Port::PrinterDevice, PjlBehaviour::HangsUpWithoutAWord,
     "LPT1: cannot read the printer's answers\n", 72, "Printer default sent"},
    {"HangUpWithoutAWordOnTheSerialPort", Port::SerialPort, PjlBehaviour::HangsUpWithoutAWord,
     "COM1: cannot read the printer's answers\n", 72, "Printer default sent"},
    {"AnswersOnlyAtTheEndOfTheData", Port::Network, PjlBehaviour::AnswersAtEndOfData,
     "Printer: HP LaserJet 4\nStatus: 00 READY (code 10001, online)\nPages: 1234\n"
     "Defaults: ORIENTATION=PORTRAIT, PAPER=LETTER, COPIES=1, DUPLEX=OFF, BINDING=LONGEDGE\n",
     0, "Printer default saved"},
};

class AnswerEnd : public ::testing::TestWithParam<EndCase> {};

INSTANTIATE_TEST_SUITE_P(Printers, AnswerEnd, ::testing::ValuesIn(kEndCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(AnswerEnd, StatusEndsAtOnceWithWhatWasHeard)
{
    PrinterOnPort printer(GetParam().port, GetParam().behaviour);
    const test::ProcessResult result = printer.run({"--status"});
    EXPECT_EQ(result.exit_status, GetParam().status);
    EXPECT_EQ(visible(result.standard_output), visible(GetParam().report));
    expect_quick_and_idle(result, printer.took);
}

TEST_P(AnswerEnd, DefaultsKeyEndsAtOnceWithWhatWasHeard)
{
    PrinterOnPort printer(GetParam().port, GetParam().behaviour);
    const test::ProcessResult result = printer.run({"--defaults"}, "E\x1B");
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_NE(result.standard_output.find(GetParam().defaults_message), std::string::npos)
        << visible(result.standard_output);
    expect_quick_and_idle(result, printer.took);
}

// --status of the network printer on LPT1:.
test::ProcessRun status_of(const test::TcpListener& printer)
{
    test::ProcessRun run;
    run.arguments = {"--status"};
    run.environment = {{"QUORVANTELLE_LPT1", printer.uri()}, {"QUORVANTELLE_NET_TIMEOUT", "5"}};
    run.time_limit = 20s;
    return run;
}

// A connection that breaks off while the job goes out or while its answers
// are awaited: the printer was there and failed.
TEST(AnswerEndReset, PrinterThatResetsTheConnectionIsDeviceIoErrorAtOnce)
{
    test::TcpListener printer(test::TcpListener::Behaviour::Resets);
    const test::ProcessRun run = status_of(printer);
    const auto start = std::chrono::steady_clock::now();
    const test::ProcessResult result = test::run_quorvantelle(run);
    test::expect_status_failure(result, 57, "Device I/O error");
    expect_quick_and_idle(result, std::chrono::steady_clock::now() - start);
}

// A printer that says a byte that is no answer (a NUL) and then nothing:
// the wait goes on in poll, woken only by what comes, not in short sleeps
// as for a device whose poll does not wait. A look every 20 ms would be
// some 100 waits over the two seconds after the first NUL.
TEST(AnswerWait, PrinterThatSaysAByteAndThenNothingIsWaitedForNotLookedAtAgainAndAgain)
{
    test::PjlNetworkPrinter printer(PjlBehaviour::Silent);
    printer.nudge_after_data(1s);
    test::ProcessRun run;
    run.arguments = {"--status"};
    run.environment = {{"QUORVANTELLE_LPT1", printer.uri()},
                       {"QUORVANTELLE_NET_TIMEOUT", "3"},
                       {"QUORVANTELLE_SNMP_PORT", "0"}};
    run.time_limit = 20s;
    const test::ProcessResult result = test::run_quorvantelle(run);
    test::expect_status_failure(result, 24, "Device timeout");
    EXPECT_LT(result.voluntary_waits, 25) << "looked at the connection again and again while it waited";
}

// The printer's SNMP agent is asked on a thread beside the PJL job (port
// 161 of the loopback refuses at once, so the thread is busy in the
// library just then); a printer that fails first ends the program while
// that thread may still run. Many such runs at once, as on a busy machine:
// every one ends with its report, none aborts.
TEST(AnswerEndReset, AgentAskedBesideAFailingPrinterNeverAbortsTheEnd)
{
    test::TcpListener printer(test::TcpListener::Behaviour::Resets);
    const test::ProcessRun run = status_of(printer);
    std::vector<std::future<std::vector<int>>> batches;
    for (int batch = 0; batch < 8; ++batch)
        batches.push_back(std::async(std::launch::async, [&] {
            std::vector<int> statuses;
            for (int i = 0; i < 25; ++i)
                statuses.push_back(test::run_process(QUORVANTELLE_BINARY, run).exit_status);
            return statuses;
        }));
    for (auto& batch : batches)
        for (const int status : batch.get())
            EXPECT_EQ(status, 57);
}

}  // namespace
}  // namespace qv
