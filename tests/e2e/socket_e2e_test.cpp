// The real program with LPT1: pointed at a network printer on the loopback
// interface: one raw TCP connection per command, and what a printer that
// refuses or stops taking data gives.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/expected_commands.h"
#include "support/process.h"
#include "support/tcp_listener.h"

namespace qv {
namespace {

using namespace std::chrono_literals;

using test::expect_fatal_report;
using test::visible;

// The keys on a pipe, LPT1: on the target, every network wait at most a
// second so that a failure shows quickly. A run that outlasts its few
// waits by far has missed one of them, and counts as timed out.
test::ProcessResult run_on(const std::string& target, const std::string& keys)
{
    test::ProcessRun run;
    run.environment = {{"QUORVANTELLE_LPT1", target}, {"QUORVANTELLE_NET_TIMEOUT", "1"}};
    run.standard_input = keys;
    run.time_limit = 6s;
    return test::run_quorvantelle(run);
}

// Containers may run with IPv6 switched off; there is no ::1 to listen on.
bool has_loopback(int family)
{
    const int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_in6 any6{};
    any6.sin6_family = AF_INET6;
    any6.sin6_addr = in6addr_loopback;
    sockaddr_in any4{};
    any4.sin_family = AF_INET;
    any4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool bound = family == AF_INET6 ? ::bind(fd, reinterpret_cast<sockaddr*>(&any6), sizeof any6) == 0
                                          : ::bind(fd, reinterpret_cast<sockaddr*>(&any4), sizeof any4) == 0;
    ::close(fd);
    return bound;
}

class SocketPrinter : public ::testing::TestWithParam<int> {};

TEST_P(SocketPrinter, EachCommandArrivesWholeOnAConnectionOfItsOwn)
{
    if (!has_loopback(GetParam()))
        GTEST_SKIP() << "this host has no loopback address of the family";
    test::TcpListener printer(test::TcpListener::Behaviour::ReadsToEnd, GetParam());
    const test::ProcessResult result = run_on(printer.uri(), "E;");
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.exit_status, 0) << visible(result.standard_output);
    const std::vector<std::string> received = printer.ended_connections(2, 5s);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(visible(received[0]), visible(test::fixed_command("E", "\r\n")));
    EXPECT_EQ(visible(received[1]), visible(test::test_print("\r\n")));
    EXPECT_EQ(printer.accepted(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Loopback, SocketPrinter, ::testing::Values(AF_INET, AF_INET6),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == AF_INET6 ? std::string("Ipv6") : std::string("Ipv4");
                         });

TEST(SocketPrinterFailure, RefusedConnectionIsUnavailable)
{
    const test::RefusingPort port;
    expect_fatal_report(run_on("socket://127.0.0.1:" + std::to_string(port.port()), "EA"), 68, "Device unavailable");
}

TEST(SocketPrinterFailure, PrinterThatNeverReadsIsTimeoutAndEndsTheProgram)
{
    test::TcpListener printer(test::TcpListener::Behaviour::NeverReads);
    expect_fatal_report(run_on(printer.uri(), "EA"), 24, "Device timeout");
    // The failure ended the program at the first command: A never went.
    EXPECT_EQ(printer.accepted(), 1u);
}

TEST(SocketPrinterFailure, PrinterThatResetsTheConnectionIsDeviceIoError)
{
    test::TcpListener printer(test::TcpListener::Behaviour::Resets);
    expect_fatal_report(run_on(printer.uri(), "EA"), 57, "Device I/O error");
    EXPECT_EQ(printer.accepted(), 1u) << "A never went";
}

TEST(SocketPrinterFailure, MalformedTargetOpensNothingAndShowsNoSecret)
{
    test::TcpListener printer;
    const std::string port = std::to_string(printer.port());
    for (const std::string& target : std::vector<std::string>{"socket://127.0.0.1:" + port + "/queue",
                                      "socket://printer:secret@127.0.0.1:" + port, "socket://127.0.0.1:0"}) {
        const test::ProcessResult result = run_on(target, "E");
        expect_fatal_report(result, 68, "Device unavailable");
        EXPECT_EQ(result.standard_output.find("secret"), std::string::npos);
    }
    EXPECT_EQ(printer.accepted(), 0u);
}

}  // namespace
}  // namespace qv
