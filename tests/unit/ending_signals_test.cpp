// Ending signals held off while a command goes out, and a held serial
// device given back on a way out that runs no destructors. Each case runs
// in a child process, which the signal ends.

#include "process/ending_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

#include "devices/serial_device.h"
#include "terminal/terminal_session.h"
#include "support/host_calls.h"
#include "support/pipe.h"
#include "support/pty_device.h"

namespace qv {
namespace {

using namespace std::chrono_literals;

// A child with the program's handlers on a pseudo-terminal of its own;
// what it reaches is written on a pipe the parent reads.
class Child {
public:
    // Without the session, the signals keep their default actions, as in
    // a run without the menu.
    template <typename Body>
    explicit Child(Body body, bool with_session = true)
    {
        pid_ = ::fork();
        if (pid_ < 0)
            test::host_failed("fork");
        if (pid_ == 0) {
            report_.close_read();
            const rlimit no_core{0, 0};
            ::setrlimit(RLIMIT_CORE, &no_core);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, STDERR_FILENO);
            std::optional<TerminalSession> session;
            if (with_session) {
                session.emplace(terminal_.slave(), terminal_.slave());
                session->change("<hide>", "<show>");
            }
            body(report_.write_end());
            ::_exit(0);
        }
        report_.close_write();
    }
    ~Child()
    {
        ::close(terminal_.master());
        ::close(terminal_.slave());
    }

    // Waits for the child's end: its wait status.
    int status()
    {
        int status = 0;
        if (::waitpid(pid_, &status, 0) != pid_)
            test::host_failed("waitpid");
        return status;
    }
    // What the child reported, once it has ended.
    std::string reported() const { return test::read_until_quiet(report_.read_end(), 0ms); }
    // The next `size` bytes the child reports, waited for.
    std::string wait_for_report(std::size_t size) const
    {
        std::string bytes(size, '\0');
        std::size_t got = 0;
        while (got < size) {
            const ssize_t done = ::read(report_.read_end(), bytes.data() + got, size - got);
            if (done <= 0)
                break;
            got += static_cast<std::size_t>(done);
        }
        bytes.resize(got);
        return bytes;
    }
    // What the child's session wrote to its terminal.
    std::string terminal_output() const { return test::read_until_quiet(terminal_.master(), 50ms); }
    pid_t pid() const { return pid_; }

private:
    struct Terminal {
        test::PtyPair pty = test::open_raw_pty();
        int master() const { return pty.master; }
        int slave() const { return pty.slave; }
    } terminal_;
    pid_t pid_ = -1;
    test::Pipe report_;
};

void report(int fd, const char* text) { [[maybe_unused]] const auto written = ::write(fd, text, std::strlen(text)); }

// How a child ended that held the signals (Hold) while it waited for the
// go, wrote to a broken pipe of its own and then said so; the signal was
// sent twice meanwhile, as an impatient sender does, and the second adds
// nothing. The child's own broken pipe does not hide a SIGPIPE that came
// from outside.
struct HeldEnd {
    int status = 0;
    std::string reported;
    std::string terminal;
};

template <typename Hold>
HeldEnd end_of_a_hold(int signal_number, bool with_session)
{
    test::Pipe go;
    test::Pipe broken;
    broken.close_read();
    Child child(
        [&](int out) {
            go.close_write();
            {
                const Hold held;
                report(out, "held;");
                char byte = 0;
                [[maybe_unused]] const auto got = ::read(go.read_end(), &byte, 1);
                [[maybe_unused]] const auto written = ::write(broken.write_end(), "x", 1);
                report(out, "wrote;");
            }
            report(out, "went on");
        },
        with_session);
    go.close_read();
    HeldEnd end;
    if (child.wait_for_report(5) != "held;")
        return end;
    ::kill(child.pid(), signal_number);
    ::kill(child.pid(), signal_number);
    go.close_write();
    end.status = child.status();
    end.reported = child.reported();
    end.terminal = child.terminal_output();
    return end;
}

void expect_ended_by(const HeldEnd& end, int signal_number)
{
    ASSERT_TRUE(WIFSIGNALED(end.status)) << "exit status " << WEXITSTATUS(end.status);
    EXPECT_EQ(WTERMSIG(end.status), signal_number);
    EXPECT_EQ(end.reported, "wrote;");
}

class HeldSignal : public ::testing::TestWithParam<int> {};

INSTANTIATE_TEST_SUITE_P(Signals, HeldSignal, ::testing::ValuesIn(kEndingSignals),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

TEST_P(HeldSignal, WaitsUntilLetGoThenEndsTheProgramWithTheTerminalBack)
{
    const HeldEnd end = end_of_a_hold<EndingSignalsHeld>(GetParam(), true);
    expect_ended_by(end, GetParam());
    EXPECT_EQ(end.terminal, "<hide><show>");
}

// A run without the menu (--status) keeps SIGINT's default action: Ctrl+C
// there waits for the job as the ending signals do.
TEST(HeldSignal, InterruptWithoutTheMenuWaitsUntilLetGoThenEnds)
{
    expect_ended_by(end_of_a_hold<EndingSignalsHeld>(SIGINT, false), SIGINT);
}

// The spooler's talk holds SIGPIPE alone: its own broken connection is
// taken back, one sent from outside still ends the program.
TEST(HeldSignal, PipeSignalFromOutsideAfterTheSpoolersTalkStillEnds)
{
    expect_ended_by(end_of_a_hold<PipeSignalHeld>(SIGPIPE, false), SIGPIPE);
}

TEST(HeldSignal, PipeSignalOfTheProgramsOwnWriteIsAFailedWriteNotAnEnd)
{
    test::Pipe broken;
    broken.close_read();
    Child child([&](int out) {
        {
            const EndingSignalsHeld held;
            [[maybe_unused]] const auto written = ::write(broken.write_end(), "x", 1);
            report(out, errno == EPIPE ? "EPIPE;" : "no EPIPE;");
        }
        report(out, "went on");
    });
    const int status = child.status();
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(child.reported(), "EPIPE;went on");
}

// A crash cannot wait: the handler gives the device back before the
// program ends. The test holds the device open too, so nothing but that
// undo could clear its settings or its exclusive use.
TEST(CrashWithASerialDeviceOpen, GivesTheDeviceBack)
{
    test::PtyDevice port;
    const termios before = port.line_mode();
    Child child([&](int out) {
        SerialDevice device(port.slave_path());
        device.set_dtr_rts(true);
        report(out, port.is_exclusive() ? "exclusive;" : "shared;");
        ::raise(SIGABRT);
    });
    const int status = child.status();
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(child.reported(), "exclusive;");
    EXPECT_TRUE(test::same_modes(port.line_mode(), before));
    EXPECT_FALSE(port.is_exclusive());
    EXPECT_EQ(child.terminal_output(), "<hide><show>");
}

}  // namespace
}  // namespace qv
