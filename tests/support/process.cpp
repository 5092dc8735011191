#include "support/process.h"
#include "support/host_calls.h"
#include "support/pipe.h"
#include "support/safe_ports.h"
#include "support/sanitizer_report.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <system_error>
#include <thread>

#include <gtest/gtest.h>

extern char** environ;

namespace qv::test {

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

}  // namespace

std::vector<std::string> environment_with(const std::vector<std::pair<std::string, std::string>>& variables)
{
    std::vector<std::string> entries;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text(*entry);
        const std::string name = text.substr(0, text.find('='));
        bool replaced = false;
        for (const auto& [extra, value] : variables)
            replaced = replaced || extra == name;
        if (!replaced)
            entries.push_back(text);
    }
    for (const auto& [name, value] : variables)
        entries.push_back(name + "=" + value);
    return entries;
}

std::vector<char*> pointers_to(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (std::string& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

namespace {

// Writing to a program that has already gone must not end the test.
class PipeSignalIgnored {
public:
    PipeSignalIgnored()
    {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGPIPE, &ignore, &saved_);
    }
    ~PipeSignalIgnored() { ::sigaction(SIGPIPE, &saved_, nullptr); }
    PipeSignalIgnored(const PipeSignalIgnored&) = delete;
    PipeSignalIgnored& operator=(const PipeSignalIgnored&) = delete;

private:
    struct sigaction saved_ {};
};

}  // namespace

ProcessResult run_process(const std::string& program, const ProcessRun& run)
{
    std::vector<std::string> arguments{program};
    arguments.insert(arguments.end(), run.arguments.begin(), run.arguments.end());
    std::vector<std::string> environment = environment_with(run.environment);
    std::vector<char*> argv = pointers_to(arguments);
    std::vector<char*> envp = pointers_to(environment);
    const char* output_path = run.standard_output_path.empty() ? nullptr : run.standard_output_path.c_str();

    Pipe input;
    Pipe output;
    Pipe error;
    const PipeSignalIgnored pipe_signal;

    const pid_t child = ::fork();
    if (child < 0)
        host_failed("fork");
    if (child == 0) {
        // Only async-signal-safe calls from here on.
        struct sigaction default_action {};
        default_action.sa_handler = SIG_DFL;
        ::sigaction(SIGPIPE, &default_action, nullptr);
        // Away from the test's terminal: the program sees only its pipes.
        ::setsid();
        const int input_fd = run.standard_input_fd >= 0 ? run.standard_input_fd : input.read_end();
        const int output_fd = output_path ? ::open(output_path, O_RDWR | O_NOCTTY) : output.write_end();
        if (output_fd < 0 || ::dup2(input_fd, STDIN_FILENO) < 0 || ::dup2(output_fd, STDOUT_FILENO) < 0 ||
            ::dup2(error.write_end(), STDERR_FILENO) < 0)
            ::_exit(126);
        if (output_path)
            ::close(output_fd);
        for (const auto& [resource, value] : run.resource_limits) {
            rlimit limit{};
            ::getrlimit(resource, &limit);
            limit.rlim_cur = value;
            if (::setrlimit(resource, &limit) != 0)
                ::_exit(125);
        }
        ::execve(program.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    input.close_read();
    output.close_write();
    error.close_write();
    ::fcntl(input.write_end(), F_SETFL, O_NONBLOCK);

    ProcessResult result;
    const auto deadline = steady_clock::now() + run.time_limit;
    std::size_t written = 0;
    if (run.standard_input.empty() || run.standard_input_fd >= 0)
        input.close_write();

    // Until both output pipes close: standard error stays open as long as
    // the program runs, even when its standard output is no pipe.
    while (output.read_end() >= 0 || error.read_end() >= 0) {
        const auto left = std::chrono::ceil<milliseconds>(deadline - steady_clock::now());
        if (left <= milliseconds::zero()) {
            result.timed_out = true;
            ::kill(child, SIGKILL);
            break;
        }
        pollfd entries[3] = {
            {output.read_end(), POLLIN, 0}, {error.read_end(), POLLIN, 0}, {input.write_end(), POLLOUT, 0}};
        if (::poll(entries, 3, static_cast<int>(left.count())) < 0) {
            if (errno == EINTR)
                continue;
            host_failed("poll");
        }
        if (input.write_end() >= 0 && entries[2].revents) {
            const std::string_view rest = std::string_view(run.standard_input).substr(written);
            const ssize_t put = ::write(input.write_end(), rest.data(), rest.size());
            if (put > 0)
                written += static_cast<std::size_t>(put);
            // EPIPE: the program has stopped reading, which is its right.
            if ((put < 0 && errno != EAGAIN && errno != EINTR) || written == run.standard_input.size())
                input.close_write();
        }
        const auto take = [](Pipe& pipe, short revents, std::string& into) {
            if (pipe.read_end() < 0 || !revents)
                return;
            char chunk[4096];
            const ssize_t got = ::read(pipe.read_end(), chunk, sizeof chunk);
            if (got > 0)
                into.append(chunk, static_cast<std::size_t>(got));
            else if (got == 0 || (errno != EAGAIN && errno != EINTR))
                pipe.close_read();
        };
        take(output, entries[0].revents, result.standard_output);
        take(error, entries[1].revents, result.standard_error);
    }
    input.close_write();

    // The pipes may close before the program ends; the limit holds still.
    int status = 0;
    rusage usage{};
    for (;;) {
        const pid_t ended = ::wait4(child, &status, result.timed_out ? 0 : WNOHANG, &usage);
        if (ended == child)
            break;
        if (ended < 0 && errno != EINTR)
            host_failed("wait4");
        if (ended == 0 && steady_clock::now() >= deadline) {
            result.timed_out = true;
            ::kill(child, SIGKILL);
        } else if (ended == 0) {
            ::usleep(2'000);
        }
    }
    if (WIFEXITED(status))
        result.exit_status = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
    result.max_resident_kib = usage.ru_maxrss;
    const auto microseconds = [](const timeval& time) {
        return std::chrono::seconds(time.tv_sec) + std::chrono::microseconds(time.tv_usec);
    };
    result.cpu_time = microseconds(usage.ru_utime) + microseconds(usage.ru_stime);
    result.voluntary_waits = usage.ru_nvcsw;
    return result;
}

bool holds_open(pid_t pid, const std::string& path)
{
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error))
        if (std::filesystem::read_symlink(entry.path(), error) == path)
            return true;
    return false;
}

bool holds_flock(pid_t pid, const std::string& path)
{
    struct stat file {};
    if (::stat(path.c_str(), &file) != 0)
        return false;
    char wanted[64];
    std::snprintf(wanted, sizeof wanted, "%02x:%02x:%lu", ::major(file.st_dev), ::minor(file.st_dev),
                  static_cast<unsigned long>(file.st_ino));
    // "1: FLOCK  ADVISORY  WRITE 4711 00:1e:4 0 EOF"; a waiter's line has
    // "->" after the number.
    std::istringstream locks(read_file("/proc/locks"));
    std::string line;
    while (std::getline(locks, line)) {
        std::istringstream fields(line);
        std::string number, kind, advisory, mode, holder, where;
        fields >> number >> kind >> advisory >> mode >> holder >> where;
        if (kind == "FLOCK" && holder == std::to_string(pid) && where == wanted)
            return true;
    }
    return false;
}

bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

ProcessResult run_quorvantelle(const ProcessRun& run)
{
    ProcessRun safe = run;
    safe.environment = with_safe_ports(run.environment);
    ProcessResult result = run_process(QUORVANTELLE_BINARY, safe);
    if (holds_sanitizer_report(result.standard_error))
        ADD_FAILURE() << "the program under test had a sanitizer report:\n" << result.standard_error;
    else if (!result.standard_error.empty())
        std::cerr << result.standard_error;
    return result;
}

}  // namespace qv::test
