// Every wait of the real program bounded, whatever it cannot have: no timer
// (its signal queue refused), no thread for a name lookup; and every wait
// for a printer's answers ended at once when the printer hangs up.

#include <sys/resource.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "support/expected_commands.h"
#include "support/process.h"
#include "support/pty_device.h"
#include "support/tcp_listener.h"

namespace qv {
namespace {

using namespace std::chrono_literals;
using test::visible;

// Far more CPU than waiting ever takes, far less than a wait spent spinning.
constexpr std::chrono::microseconds kMostCpuForAWait = 1s;

// A command on COM1: while the program cannot have a timer (`ulimit -i 0`):
// the device is full at first, so the program waits for room, then the
// printer takes everything and the program drains the line and closes.
TEST(WithoutATimer, SerialCommandWaitsWithoutSpinningAndEnds)
{
    test::PtyDevice com1;
    const termios given = com1.line_mode();
    ASSERT_NE(cfgetospeed(&given), B300);
    com1.fill();
    test::ProcessRun run;
    run.arguments = {"1"};
    run.standard_input = "E";
    run.environment = {{"QUORVANTELLE_COM1", com1.slave_path()}};
    run.resource_limits = {{RLIMIT_SIGPENDING, 0}};
    run.time_limit = 20s;
    auto program = std::async(std::launch::async, [&] { return test::run_quorvantelle(run); });

    // The program has the port, and waits for room in it.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    for (termios mode = com1.line_mode(); cfgetospeed(&mode) != B300; mode = com1.line_mode()) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the program never took the port";
        std::this_thread::sleep_for(5ms);
    }
    std::string bytes;
    while (program.wait_for(0s) != std::future_status::ready)
        bytes += com1.read_all(20ms);
    const test::ProcessResult result = program.get();
    bytes += com1.read_all(20ms);
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.exit_status, 0) << visible(result.standard_output);
    EXPECT_TRUE(bytes.ends_with("\x1B&l0O\r")) << visible(bytes.substr(bytes.size() - std::min<std::size_t>(bytes.size(), 16)));
    EXPECT_LT(result.cpu_time, kMostCpuForAWait) << "spun while waiting";
}

// glibc gives each new thread a stack as large as the stack limit: at 64
// TiB no thread can be made, while the program's own stack is unchanged.
constexpr rlim_t kNoRoomForAThread = rlim_t{1} << 46;

TEST(WithoutAThread, NameLookupIsOutOfMemoryForACommandAndForStatus)
{
    test::TcpListener printer;
    // A name, not digits: it is looked up on a thread of its own.
    const std::string target = "socket://localhost:" + std::to_string(printer.port());
    for (const bool status : {false, true}) {
        SCOPED_TRACE(status ? "--status" : "a menu key");
        test::ProcessRun run;
        run.arguments = status ? std::vector<std::string>{"--status"} : std::vector<std::string>{};
        run.standard_input = status ? "" : "E";
        run.environment = {{"QUORVANTELLE_LPT1", target}, {"QUORVANTELLE_NET_TIMEOUT", "2"}};
        run.resource_limits = {{RLIMIT_STACK, kNoRoomForAThread}};
        const test::ProcessResult result = test::run_quorvantelle(run);
        EXPECT_EQ(result.signal, 0) << "ended by signal " << result.signal;
        test::expect_failure_report(result, run.arguments, 7, "Out of memory");
        if (!status) {
            EXPECT_EQ(result.standard_error, "");
        }
    }
    EXPECT_EQ(printer.accepted(), 0u);
}

}  // namespace
}  // namespace qv
