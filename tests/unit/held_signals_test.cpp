// Ending signals held off while a command goes out, and a held serial
// device given back on a way out that runs no destructors. Each case runs
// in a child process, which the signal ends.

#include "process/held_signals.h"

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
#include "process/way_out.h"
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
    // The program's way out in the child; without the session, as in a
    // run without the menu, SIGINT ends the program too.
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
            const WayOut way_out(with_session ? Interrupt::Noted : Interrupt::Ends);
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

HeldEnd end_of_a_hold(Held hold, int signal_number, bool with_session)
{
    test::Pipe go;
    test::Pipe broken;
    broken.close_read();
    Child child(
        [&](int out) {
            go.close_write();
            {
                const SignalsHeld held(hold);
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
    const HeldEnd end = end_of_a_hold(Held::Ending, GetParam(), true);
    expect_ended_by(end, GetParam());
    EXPECT_EQ(end.terminal, "<hide><show>");
}

// A run without the menu (--status) keeps SIGINT's default action: Ctrl+C
// there waits for the job as the ending signals do.
TEST(HeldSignal, InterruptWithoutTheMenuWaitsUntilLetGoThenEnds)
{
    expect_ended_by(end_of_a_hold(Held::Ending, SIGINT, false), SIGINT);
}

// The spooler's talk holds SIGPIPE alone: its own broken connection is
// taken back, one sent from outside still ends the program.
TEST(HeldSignal, PipeSignalFromOutsideAfterTheSpoolersTalkStillEnds)
{
    expect_ended_by(end_of_a_hold(Held::Pipe, SIGPIPE, false), SIGPIPE);
}

TEST(HeldSignal, PipeSignalOfTheProgramsOwnWriteIsAFailedWriteNotAnEnd)
{
    test::Pipe broken;
    broken.close_read();
    Child child([&](int out) {
        {
            const SignalsHeld held(Held::Ending);
            [[maybe_unused]] const auto written = ::write(broken.write_end(), "x", 1);
            report(out, errno == EPIPE ? "EPIPE;" : "no EPIPE;");
        }
        report(out, "went on");
    });
    const int status = child.status();
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(child.reported(), "EPIPE;went on");
}

// Two holds that end in the order they began: the signal waits until the
// second is over too, and only a hold of the signal's own kind lets it go.
struct OverlappingHolds {
    const char* name;
    Held first;
    Held second;
    int signal;
    const char* reported;  // what the child got to say before the signal ended it
};

const OverlappingHolds kOverlappingHolds[] = {
    {"EndingInsideEnding", Held::Ending, Held::Ending, SIGTERM, "first let go;"},
    {"EndingInsidePipe", Held::Pipe, Held::Ending, SIGPIPE, "first let go;"},
    {"PipeInsideEnding", Held::Ending, Held::Pipe, SIGTERM, ""},
};

void PrintTo(const OverlappingHolds& holds, std::ostream* out) { *out << holds.name; }

class OverlappingHold : public ::testing::TestWithParam<OverlappingHolds> {};

INSTANTIATE_TEST_SUITE_P(EndedFirstToLast, OverlappingHold, ::testing::ValuesIn(kOverlappingHolds),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(OverlappingHold, LetsTheSignalGoOnlyWhenNoHoldCoversItAnyMore)
{
    const OverlappingHolds& holds = GetParam();
    test::Pipe go;
    Child child([&](int out) {
        go.close_write();
        std::optional<SignalsHeld> first(std::in_place, holds.first);
        std::optional<SignalsHeld> second(std::in_place, holds.second);
        report(out, "held;");
        char byte = 0;
        [[maybe_unused]] const auto got = ::read(go.read_end(), &byte, 1);
        first.reset();
        report(out, "first let go;");
        second.reset();
        report(out, "went on");
    });
    go.close_read();
    ASSERT_EQ(child.wait_for_report(5), "held;");
    ::kill(child.pid(), holds.signal);
    go.close_write();
    const int status = child.status();
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), holds.signal);
    EXPECT_EQ(child.reported(), holds.reported);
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
