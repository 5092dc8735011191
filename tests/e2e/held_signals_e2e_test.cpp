// The real program in a tmux pane, ended by a signal from outside while a
// command is on its way to a printer that has stopped taking bytes: the
// command goes out whole once the printer takes bytes again, and only then
// does the signal end the program, with its own status and the terminal
// given back. A serial port is given back as a normal close leaves it.

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "support/expected_commands.h"
#include "support/pane_checks.h"
#include "support/process.h"
#include "support/pty_device.h"
#include "support/tcp_listener.h"
#include "support/tmux_session.h"

namespace qv {
namespace {

using namespace std::chrono_literals;
using test::eventually;
using test::holds_open;
using test::joined;
using test::visible;

void expect_terminal_given_back(const test::TmuxSession& pane)
{
    EXPECT_FALSE(pane.modes_before().empty());
    EXPECT_EQ(pane.modes_after(), pane.modes_before());
    EXPECT_EQ(pane.display("#{cursor_flag} #{wrap_flag}"), "1 1") << "cursor shown, auto-wrap on";
}

struct HeldCase {
    const char* name;
    bool serial;  // COM1: instead of LPT1:
    int signal;
};

std::ostream& operator<<(std::ostream& out, const HeldCase& c) { return out << c.name; }

class SignalInsideACommand : public ::testing::TestWithParam<HeldCase> {};

INSTANTIATE_TEST_SUITE_P(
    StalledPrinter, SignalInsideACommand,
    ::testing::Values(HeldCase{"SigtermOnTheParallelPort", false, SIGTERM},
                      HeldCase{"SighupOnTheParallelPort", false, SIGHUP},
                      HeldCase{"SigtermOnASerialPort", true, SIGTERM},
                      HeldCase{"SighupOnASerialPort", true, SIGHUP}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(SignalInsideACommand, WaitsForTheWholeCommandThenEndsWithTheSignalsStatus)
{
    const HeldCase& c = GetParam();
    test::PtyDevice printer;
    const termios before = printer.line_mode();
    const auto pane = test::start_quorvantelle(c.serial ? std::vector<std::string>{"1"} : std::vector<std::string>{},
                                               {{c.serial ? "QUORVANTELLE_COM1" : "QUORVANTELLE_LPT1",
                                                 printer.slave_path()}});
    const auto pid = pane->program_pid();
    ASSERT_TRUE(pid);
    const std::size_t filled = printer.fill();
    pane->send_text("E");
    ASSERT_TRUE(eventually([&] { return holds_open(*pid, printer.slave_path()); })) << "the command never started";
    if (c.serial) {
        ASSERT_TRUE(printer.is_exclusive());
        ASSERT_FALSE(printer.opens_for_a_normal_user()) << "in use while the command waits";
    }

    ASSERT_EQ(::kill(*pid, c.signal), 0);
    ASSERT_EQ(::kill(*pid, c.signal), 0);
    EXPECT_FALSE(pane->wait_for_exit(300ms)) << "ended with the command half sent";

    // The printer takes bytes again: the rest of the command goes out.
    std::string received;
    std::optional<int> status;
    while (!(status = pane->wait_for_exit(0ms)) && received.size() < filled + 64)
        received += printer.read_all(20ms);
    if (!status)
        status = pane->wait_for_exit();
    received += printer.read_all(20ms);
    ASSERT_TRUE(status) << "still running\n" << joined(pane->capture());
    EXPECT_EQ(*status, 128 + c.signal);
    const std::string command = test::fixed_command("E", c.serial ? "\r" : "\r\n");
    EXPECT_EQ(received.size(), filled + command.size());
    EXPECT_TRUE(received.ends_with(command)) << visible(received.substr(received.size() - std::min<std::size_t>(16, received.size())));
    expect_terminal_given_back(*pane);
    if (c.serial) {
        EXPECT_TRUE(test::same_modes(printer.line_mode(), before)) << "its own line settings back";
        EXPECT_FALSE(printer.is_exclusive());
        EXPECT_TRUE(printer.opens_for_a_normal_user());
    }
}

// A printer that never finishes: the signal waits for the command's own
// limit and no longer, and the program then ends by the signal rather than
// with a failure report that waits for a key.
TEST(SignalInsideACommand, SecondSignalStillWaitsOnlyForTheCommandsLimit)
{
    test::TcpListener printer(test::TcpListener::Behaviour::NeverReads);
    const auto pane = test::start_quorvantelle({}, {{"QUORVANTELLE_LPT1", printer.uri()},
                                                    {"QUORVANTELLE_NET_TIMEOUT", "2"}});
    const auto pid = pane->program_pid();
    ASSERT_TRUE(pid);
    pane->send_text("E");
    ASSERT_TRUE(eventually([&] { return printer.accepted() == 1; }));
    ASSERT_EQ(::kill(*pid, SIGTERM), 0);
    EXPECT_FALSE(pane->wait_for_exit(300ms));
    ASSERT_EQ(::kill(*pid, SIGTERM), 0);
    const auto status = pane->wait_for_exit(5s);
    ASSERT_TRUE(status) << "still running past the limit\n" << joined(pane->capture());
    EXPECT_EQ(*status, 128 + SIGTERM);
    EXPECT_FALSE(test::shows_text(pane->capture(), "Hit any key")) << joined(pane->capture());
    expect_terminal_given_back(*pane);
}

}  // namespace
}  // namespace qv
