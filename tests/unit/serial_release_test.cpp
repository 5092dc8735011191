// A signal that ends the program in the middle of a serial device's normal
// release. The test traces a child that holds the device and sends the
// signal at the very system call that gives the line settings back: the
// device must still be given back whole, its settings and its exclusive
// use, however the two meet.

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>

#include "devices/serial_device.h"
#include "process/way_out.h"
#include "support/host_calls.h"
#include "support/pipe.h"
#include "support/pty_device.h"

namespace qv {
namespace {

// The traced child: it opens the device, says so on `said`, then releases
// it. Never returns.
[[noreturn]] void hold_then_release(const std::string& path, int said)
{
    ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    ::raise(SIGSTOP);
    const rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    const WayOut way_out(Interrupt::Ends);
    SerialDevice device(path);
    [[maybe_unused]] const auto written = ::write(said, "r", 1);
    device.release();
    ::_exit(0);
}

// Runs the traced child to its end, sending `signal_number` once it has
// said it releases and is entering the ioctl that sets the line back.
// Returns the child's wait status and whether that moment came.
struct TracedEnd {
    int status = 0;
    bool signal_sent = false;
};

TracedEnd trace_release(pid_t child, int said, int signal_number)
{
    TracedEnd end;
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFSTOPPED(status))
        test::host_failed("waitpid for the traced child");
    ::ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
    bool releasing = false;
    int deliver = 0;
    for (;;) {
        ::ptrace(PTRACE_SYSCALL, child, nullptr, deliver);
        deliver = 0;
        if (::waitpid(child, &status, 0) != child)
            test::host_failed("waitpid for the traced child");
        if (WIFEXITED(status) || WIFSIGNALED(status))
            break;
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
            deliver = WSTOPSIG(status);  // a signal on its way: let it go on
            continue;
        }
        __ptrace_syscall_info info{};
        ::ptrace(PTRACE_GET_SYSCALL_INFO, child, sizeof info, &info);
        if (info.op != PTRACE_SYSCALL_INFO_ENTRY)
            continue;
        if (info.entry.nr == SYS_write && static_cast<int>(info.entry.args[0]) == said)
            releasing = true;
        else if (releasing && !end.signal_sent && info.entry.nr == SYS_ioctl && info.entry.args[1] == TCSETS) {
            ::kill(child, signal_number);
            end.signal_sent = true;
        }
    }
    end.status = status;
    return end;
}

class SignalDuringTheRelease : public ::testing::TestWithParam<int> {};

INSTANTIATE_TEST_SUITE_P(EndingSignals, SignalDuringTheRelease, ::testing::Values(SIGTERM, SIGHUP),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

TEST_P(SignalDuringTheRelease, StillGivesTheDeviceBackWhole)
{
    test::PtyDevice port;
    const termios before = port.line_mode();
    test::Pipe said;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        hold_then_release(port.slave_path(), said.write_end());
    const TracedEnd end = trace_release(child, said.write_end(), GetParam());
    ASSERT_TRUE(end.signal_sent) << "the release never set the line back";
    ASSERT_TRUE(WIFSIGNALED(end.status)) << "exit status " << WEXITSTATUS(end.status);
    EXPECT_EQ(WTERMSIG(end.status), GetParam());
    EXPECT_TRUE(test::same_modes(port.line_mode(), before)) << "its own line settings back";
    EXPECT_FALSE(port.is_exclusive());
}

}  // namespace
}  // namespace qv
