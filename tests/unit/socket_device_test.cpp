// The network printer device against a listener on the loopback interface,
// with stand-ins for the name server, which tests must not ask.

#include "network/socket_device.h"

#include <netdb.h>
#include <netinet/in.h>

#include <gtest/gtest.h>

#include <optional>
#include <thread>
#include <utility>

#include "base/fatal_error.h"
#include "support/fatal_error_from.h"
#include "support/tcp_listener.h"

namespace qv {
namespace {

using namespace std::chrono_literals;

using test::expect_port_failure;
using test::fatal_error_from;

constexpr NetworkLimits kShortLimits{200ms, 200ms, 200ms};

// A name server that answers every name with the one result.
AddressLookup answering(int answer)
{
    return [answer](const std::string&, const std::string&, addrinfo**) { return answer; };
}

TEST(SocketDevice, NamesThatDoNotResolveGiveTheirFailure)
{
    const std::pair<int, ErrorCode> cases[] = {
        {EAI_NONAME, ErrorCode::DeviceUnavailable},
        {EAI_AGAIN, ErrorCode::DeviceTimeout},
        {EAI_FAIL, ErrorCode::DeviceIoError},
    };
    for (const auto& [answer, code] : cases) {
        SCOPED_TRACE(answer);
        expect_port_failure(
            // clang 14 cannot capture a structured binding; an init-capture can.
            fatal_error_from([failure = answer] { SocketDevice("printer.invalid", 9100, kShortLimits, answering(failure)); }),
            code);
    }
}

TEST(SocketDevice, NameServerThatDoesNotAnswerInTimeIsTimeout)
{
    const AddressLookup silent = [](const std::string&, const std::string&, addrinfo**) {
        std::this_thread::sleep_for(2s);
        return EAI_AGAIN;
    };
    expect_port_failure(fatal_error_from([&] { SocketDevice("printer.example", 9100, {50ms, 200ms, 200ms}, silent); }),
                        ErrorCode::DeviceTimeout);
}

TEST(SocketDevice, LookedUpNameIsConnectedAndTheBytesArriveAtFinish)
{
    test::TcpListener printer;
    // What the name server would say for the printer's name: the listener.
    const AddressLookup to_listener = [](const std::string& host, const std::string& service,
                                         addrinfo** result) {
        EXPECT_EQ(host, "printer.example");
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
        return ::getaddrinfo("127.0.0.1", service.c_str(), &hints, result);
    };
    SocketDevice device("printer.example", printer.port(), kShortLimits, to_listener);
    for (char c : std::string("\x1B" "E\r\n"))
        device.write_byte(static_cast<std::uint8_t>(c));
    device.finish();
    device.close();
    const auto received = printer.ended_connections(1, 5s);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], "\x1B" "E\r\n");
}

TEST(SocketDevice, PrinterThatNeverReadsFailsAtFinishNotBefore)
{
    test::TcpListener printer(test::TcpListener::Behaviour::NeverReads);
    SocketDevice device("127.0.0.1", printer.port(), kShortLimits);
    // A command fits in the connection's buffers: the writes go through.
    for (int i = 0; i < 64; ++i)
        device.write_byte('x');
    expect_port_failure(fatal_error_from([&] { device.finish(); }), ErrorCode::DeviceTimeout);
}

TEST(SocketDevice, WriteThatFindsNoRoomForTheLimitIsTimeout)
{
    test::TcpListener printer(test::TcpListener::Behaviour::NeverReads);
    SocketDevice device("127.0.0.1", printer.port(), kShortLimits);
    // Far more than the connection's buffers hold, then one write waits in vain.
    constexpr std::size_t kMostBytes = 64u << 20;
    std::size_t written = 0;
    expect_port_failure(fatal_error_from([&] {
                            for (; written < kMostBytes; ++written)
                                device.write_byte('x');
                        }),
                        ErrorCode::DeviceTimeout);
    EXPECT_LT(written, kMostBytes);
    EXPECT_GT(written, 0u);
}

// The printer resets the connection while the command goes out: the next
// bytes fail at once, long before the transfer limit.
TEST(SocketDevice, PrinterThatResetsMidCommandIsDeviceIoError)
{
    test::TcpListener printer(test::TcpListener::Behaviour::Resets);
    constexpr NetworkLimits kLongLimits{5s, 5s, 5s};
    SocketDevice device("127.0.0.1", printer.port(), kLongLimits);
    device.write_byte(0x1B);
    // The printer resets the connection as soon as it has it.
    for (int look = 0; look < 5000 && printer.accepted() == 0; ++look)
        std::this_thread::sleep_for(1ms);
    ASSERT_EQ(printer.accepted(), 1u);
    // Far more than one command: the reset is met on the way, and ends
    // the writes as "Device I/O error", not a wait for the transfer limit
    // ending in "Device timeout".
    constexpr int kMostBytes = 1 << 16;
    expect_port_failure(fatal_error_from([&] {
                            for (int written = 0; written < kMostBytes; ++written)
                                device.write_byte('x');
                        }),
                        ErrorCode::DeviceIoError);
}

TEST(SocketDevice, RefusedConnectionIsUnavailable)
{
    const test::RefusingPort port;
    expect_port_failure(fatal_error_from([&] { SocketDevice("127.0.0.1", port.port(), kShortLimits); }),
                        ErrorCode::DeviceUnavailable);
}

TEST(NetworkLimits, VariableSetsEveryLimitInWholeSeconds)
{
    const NetworkLimits defaults;
    EXPECT_EQ(defaults, (NetworkLimits{10s, 10s, 30s}));
    EXPECT_EQ(network_limits("1"), (NetworkLimits{1s, 1s, 1s}));
    EXPECT_EQ(network_limits("3600"), (NetworkLimits{3600s, 3600s, 3600s}));
    EXPECT_EQ(network_limits("007"), (NetworkLimits{7s, 7s, 7s}));
    for (const char* ignored : {"", "0", "3601", "-1", "1.5", " 2", "2s", "abc", "99999"})
        EXPECT_EQ(network_limits(ignored), defaults) << ignored;
    EXPECT_EQ(network_limits(std::nullopt), defaults);
}

}  // namespace
}  // namespace qv
