// Two different ending signals close together, sent by the test itself:
// the second often comes while the handler of the first is giving things
// back. Whatever the gap, the real program gives its terminal's modes
// back, and under --status a serial device's settings and exclusive use,
// every time, and ends by one of the two.

#include <signal.h>
#include <termios.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/pjl_printer.h"
#include "support/pty_device.h"
#include "support/terminal_program.h"

namespace qv {
namespace {

using namespace std::chrono_literals;
using test::PjlBehaviour;

enum class Run {
    Menu,          // at the menu, on a terminal of its own
    SerialStatus,  // --status on COM1:, waiting for a printer that never answers
};

struct SignalPair {
    const char* name;
    Run run;
    int first;
    int second;
};

void PrintTo(const SignalPair& pair, std::ostream* out) { *out << pair.name; }

const SignalPair kPairs[] = {
    {"SigtermThenSighupAtTheMenu", Run::Menu, SIGTERM, SIGHUP},
    {"SighupThenSigtermAtTheMenu", Run::Menu, SIGHUP, SIGTERM},
    {"SigtermThenSigquitAtTheMenu", Run::Menu, SIGTERM, SIGQUIT},
    {"SigtermThenSighupUnderStatus", Run::SerialStatus, SIGTERM, SIGHUP},
    {"SigintThenSigtermUnderStatus", Run::SerialStatus, SIGINT, SIGTERM},
};

// Runs of each pair, their gaps spread evenly over 0 to kLongestGap; a few
// at once, so that many fit in a few seconds. The handler's unguarded
// moment is a few microseconds long: about one run in ten lands in it.
constexpr int kRuns = 400;
constexpr int kAtOnce = 4;
constexpr std::chrono::microseconds kLongestGap{200};

// The pair, the second a busy-waited gap after the first: a sleep would
// round up to the scheduler's tick.
void send_pair(pid_t pid, const SignalPair& pair, std::chrono::microseconds gap)
{
    ::kill(pid, pair.first);
    const auto until = std::chrono::steady_clock::now() + gap;
    while (std::chrono::steady_clock::now() < until) {
    }
    ::kill(pid, pair.second);
}

// What one run left wrong, or nothing.
struct Outcome {
    std::optional<int> status;
    bool set_up = false;  // the program got to where the pair was meant to find it
    bool terminal_back = false;
    bool device_back = true;
};

bool ended_by_the_pair(const Outcome& outcome, const SignalPair& pair)
{
    return outcome.status == 128 + pair.first || outcome.status == 128 + pair.second;
}

Outcome run_at_the_menu(const SignalPair& pair, std::chrono::microseconds gap)
{
    test::TerminalProgram program(test::TerminalRun{});
    Outcome outcome;
    const std::string shown = program.output_until("Set-up utility");
    // Raw before the menu is drawn.
    outcome.set_up = shown.find("Set-up utility") != std::string::npos && !(program.modes().c_lflag & ICANON);
    if (!outcome.set_up)
        return outcome;
    send_pair(program.pid(), pair, gap);
    outcome.status = program.wait_for_exit();
    outcome.terminal_back = test::same_modes(program.modes(), program.modes_before());
    return outcome;
}

Outcome run_status_on_a_serial_port(const SignalPair& pair, std::chrono::microseconds gap)
{
    test::PjlPtyPrinter printer(PjlBehaviour::Silent);
    const termios before = printer.line_mode();
    test::TerminalRun run;
    run.arguments = {"1", "--status"};
    run.environment = {{"QUORVANTELLE_COM1", printer.slave_path()}};
    test::TerminalProgram program(run);
    Outcome outcome;
    // The job has come: the program has the device, set as it wants.
    outcome.set_up = printer.wait_for_jobs(1, 5s) == 1 && printer.is_exclusive();
    if (!outcome.set_up)
        return outcome;
    send_pair(program.pid(), pair, gap);
    outcome.status = program.wait_for_exit();
    // --status leaves the terminal it runs on alone.
    outcome.terminal_back = test::same_modes(program.modes(), program.modes_before());
    outcome.device_back = test::same_modes(printer.line_mode(), before) && !printer.is_exclusive();
    return outcome;
}

class TwoEndingSignals : public ::testing::TestWithParam<SignalPair> {};

INSTANTIATE_TEST_SUITE_P(CloseTogether, TwoEndingSignals, ::testing::ValuesIn(kPairs),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(TwoEndingSignals, GiveEverythingBackEveryTime)
{
    const SignalPair& pair = GetParam();
    std::vector<Outcome> outcomes(kRuns);
    std::vector<std::thread> workers;
    for (int worker = 0; worker < kAtOnce; ++worker)
        workers.emplace_back([&, worker] {
            for (int index = worker; index < kRuns; index += kAtOnce) {
                const auto gap = kLongestGap * index / (kRuns - 1);
                outcomes[index] = pair.run == Run::Menu ? run_at_the_menu(pair, gap)
                                                        : run_status_on_a_serial_port(pair, gap);
            }
        });
    for (std::thread& worker : workers)
        worker.join();

    int not_set_up = 0, wrong_status = 0, terminal_left = 0, device_left = 0;
    for (const Outcome& outcome : outcomes) {
        if (!outcome.set_up) {
            ++not_set_up;
            continue;
        }
        wrong_status += !ended_by_the_pair(outcome, pair);
        terminal_left += !outcome.terminal_back;
        device_left += !outcome.device_back;
    }
    EXPECT_EQ(not_set_up, 0) << "runs that never got to the menu or the wait";
    EXPECT_EQ(wrong_status, 0) << "runs not ended by either signal";
    EXPECT_EQ(terminal_left, 0) << "runs that left the terminal's modes changed";
    EXPECT_EQ(device_left, 0) << "runs that left the serial device set or in exclusive use";
}

}  // namespace
}  // namespace qv
