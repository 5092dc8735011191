#include "process/child_runs.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "base/error_code.h"

extern char** environ;

namespace qv {

namespace {

// The program itself, whatever name it was started by.
constexpr const char* kThisProgram = "/proc/self/exe";

std::vector<std::string> environment_with(const std::vector<std::pair<std::string, std::string>>& variables)
{
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        const std::string_view name = text.substr(0, text.find('='));
        bool replaced = false;
        for (const auto& [set, value] : variables)
            replaced = replaced || set == name;
        if (!replaced)
            entries.emplace_back(text);
    }
    for (const auto& [name, value] : variables)
        entries.push_back(name + "=" + value);
    return entries;
}

std::vector<char*> pointers(std::vector<std::string>& texts)
{
    std::vector<char*> list;
    for (std::string& text : texts)
        list.push_back(text.data());
    list.push_back(nullptr);
    return list;
}

int status_of(int wait_status)
{
    if (WIFEXITED(wait_status))
        return WEXITSTATUS(wait_status);
    if (WIFSIGNALED(wait_status))
        return 128 + WTERMSIG(wait_status);
    return 128;
}

void close_fd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// Reads what is there; false once the stream has ended.
bool read_some(int& fd, std::string& into)
{
    char buffer[4096];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && (errno == EINTR || errno == EAGAIN))
        return true;
    if (got <= 0) {
        close_fd(fd);
        return false;
    }
    const std::size_t room = kMaxChildOutput - std::min(kMaxChildOutput, into.size());
    into.append(buffer, std::min(room, static_cast<std::size_t>(got)));
    return true;
}

}  // namespace

ChildRuns::~ChildRuns()
{
    for (Child& child : children_) {
        ::kill(child.pid, SIGTERM);
        close_fd(child.output_fd);
        close_fd(child.errors_fd);
        int status = 0;
        while (::waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
}

void ChildRuns::start(std::size_t index, const ChildRun& run)
{
    const auto refused = [&](const char* what, int error) {
        ChildEnd end;
        end.errors = std::string("quorvantelle: ") + what + ": " + std::strerror(error) + "\n";
        end.exit_status = static_cast<int>(ErrorCode::OutOfMemory);
        ended_.emplace_back(index, std::move(end));
    };
    int output[2];
    int errors[2];
    if (::pipe2(output, O_CLOEXEC) != 0)
        return refused("cannot make a pipe", errno);
    if (::pipe2(errors, O_CLOEXEC) != 0) {
        const int error = errno;
        ::close(output[0]);
        ::close(output[1]);
        return refused("cannot make a pipe", error);
    }
    std::vector<std::string> arguments{"quorvantelle"};
    arguments.insert(arguments.end(), run.arguments.begin(), run.arguments.end());
    std::vector<std::string> environment = environment_with(run.environment);
    std::vector<char*> argv = pointers(arguments);
    std::vector<char*> envp = pointers(environment);

    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    ::posix_spawn_file_actions_adddup2(&actions, errors[1], STDERR_FILENO);
    ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, kThisProgram, &actions, nullptr, argv.data(), envp.data());
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(output[1]);
    ::close(errors[1]);
    if (spawned != 0) {
        ::close(output[0]);
        ::close(errors[0]);
        return refused("cannot start a run for the printer", spawned);
    }
    children_.push_back({index, pid, output[0], errors[0], {}});
}

void ChildRuns::finish(Child& child)
{
    int status = 0;
    while (::waitpid(child.pid, &status, 0) < 0) {
        if (errno != EINTR) {
            status = 0;
            break;
        }
    }
    child.end.exit_status = status_of(status);
}

std::pair<std::size_t, ChildEnd> ChildRuns::next_ended()
{
    for (;;) {
        if (!ended_.empty()) {
            auto ended = std::move(ended_.front());
            ended_.erase(ended_.begin());
            return ended;
        }
        // A run has ended once both of its streams have.
        for (auto child = children_.begin(); child != children_.end(); ++child) {
            if (child->output_fd < 0 && child->errors_fd < 0) {
                finish(*child);
                std::pair<std::size_t, ChildEnd> ended{child->index, std::move(child->end)};
                children_.erase(child);
                return ended;
            }
        }
        std::vector<pollfd> fds;
        std::vector<std::pair<Child*, bool>> owners;  // the child, and whether it is its output
        for (Child& child : children_) {
            if (child.output_fd >= 0) {
                fds.push_back({child.output_fd, POLLIN, 0});
                owners.emplace_back(&child, true);
            }
            if (child.errors_fd >= 0) {
                fds.push_back({child.errors_fd, POLLIN, 0});
                owners.emplace_back(&child, false);
            }
        }
        if (children_.empty())
            throw std::logic_error("no run to wait for");
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR)
                continue;  // a signal: look again
            // Streams that cannot be watched end the runs with what they said.
            for (Child& child : children_) {
                close_fd(child.output_fd);
                close_fd(child.errors_fd);
            }
            continue;
        }
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)))
                continue;
            Child& child = *owners[i].first;
            if (owners[i].second)
                read_some(child.output_fd, child.end.output);
            else
                read_some(child.errors_fd, child.end.errors);
        }
    }
}

}  // namespace qv
