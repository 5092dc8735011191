#include "support/terminal_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <stdexcept>

#include "support/host_calls.h"
#include "support/process.h"
#include "support/pty_device.h"
#include "support/safe_ports.h"
#include "support/sanitizer_report.h"

namespace qv::test {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

namespace {

std::vector<std::string> environment_for(const TerminalRun& run)
{
    Environment variables = with_safe_ports(run.environment);
    variables.emplace_back("TERM", run.term);
    return environment_with(variables);
}

}  // namespace

TerminalProgram::TerminalProgram(const TerminalRun& run)
{
    PtyPair pty = open_pty();
    const winsize size{static_cast<unsigned short>(run.rows), static_cast<unsigned short>(run.columns), 0, 0};
    ::ioctl(pty.master, TIOCSWINSZ, &size);
    if (::tcgetattr(pty.slave, &modes_before_) != 0) {
        ::close(pty.master);
        ::close(pty.slave);
        host_failed("tcgetattr " + pty.slave_path);
    }

    std::vector<std::string> arguments{QUORVANTELLE_BINARY};
    arguments.insert(arguments.end(), run.arguments.begin(), run.arguments.end());
    std::vector<std::string> environment = environment_for(run);
    std::vector<char*> argv = pointers_to(arguments);
    std::vector<char*> envp = pointers_to(environment);

    pid_ = ::fork();
    if (pid_ < 0) {
        ::close(pty.master);
        ::close(pty.slave);
        host_failed("fork");
    }
    if (pid_ == 0) {
        // Only async-signal-safe calls from here on. A session of its own,
        // with the pseudo-terminal as its controlling terminal.
        ::setsid();
        if (::ioctl(pty.slave, TIOCSCTTY, 0) != 0 || ::dup2(pty.slave, STDIN_FILENO) < 0 ||
            ::dup2(pty.slave, STDOUT_FILENO) < 0 || ::dup2(errors_.write_end(), STDERR_FILENO) < 0)
            ::_exit(126);
        // Ended by SIGQUIT or a crash, it leaves no core behind.
        const rlimit no_core{0, 0};
        ::setrlimit(RLIMIT_CORE, &no_core);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(pty.slave);
    errors_.close_write();
    master_ = pty.master;
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
}

TerminalProgram::~TerminalProgram()
{
    if (!status_) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    ::close(master_);
}

termios TerminalProgram::modes() const
{
    // The master side reads the modes the slave side has.
    termios modes{};
    if (::tcgetattr(master_, &modes) != 0)
        host_failed("tcgetattr");
    return modes;
}

void TerminalProgram::type(std::string_view bytes) const
{
    ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

std::string TerminalProgram::output(milliseconds quiet) { return read_until_quiet(master_, quiet); }

std::string TerminalProgram::output_until(std::string_view text, milliseconds limit)
{
    std::string seen;
    const auto deadline = steady_clock::now() + limit;
    while (seen.find(text) == std::string::npos && steady_clock::now() < deadline) {
        pollfd readable{master_, POLLIN, 0};
        if (::poll(&readable, 1, 20) > 0)
            seen += read_until_quiet(master_, milliseconds(0));
    }
    return seen;
}

std::optional<int> TerminalProgram::wait_for_exit(milliseconds limit)
{
    const auto deadline = steady_clock::now() + limit;
    while (!status_) {
        int status = 0;
        const pid_t ended = ::waitpid(pid_, &status, WNOHANG);
        if (ended == pid_)
            status_ = WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
        else if (ended < 0 && errno != EINTR)
            host_failed("waitpid");
        else if (steady_clock::now() >= deadline)
            return std::nullopt;
        else
            ::usleep(2'000);
    }
    error_text_ += read_until_quiet(errors_.read_end(), milliseconds(0));
    if (holds_sanitizer_report(error_text_))
        ADD_FAILURE() << "the program under test had a sanitizer report:\n" << error_text_;
    return status_;
}

}  // namespace qv::test
