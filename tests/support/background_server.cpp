#include "support/background_server.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "support/host_calls.h"
#include "support/process.h"

namespace qv::test {

pid_t start_in_background(std::vector<std::string> command, const std::string& log_path)
{
    // Everything the child needs is made before the fork: after it, only
    // calls that are safe in a copy of a threaded process.
    std::vector<char*> argv = pointers_to(command);
    const pid_t pid = ::fork();
    if (pid < 0)
        host_failed("fork");
    if (pid == 0) {
        ::setsid();
        const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        const int log = ::open(log_path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (null < 0 || log < 0 || ::dup2(null, STDIN_FILENO) < 0 || ::dup2(log, STDOUT_FILENO) < 0 ||
            ::dup2(log, STDERR_FILENO) < 0)
            ::_exit(126);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    return pid;
}

void stop_in_background(pid_t& pid, std::chrono::milliseconds limit) noexcept
{
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    pid_t ended = 0;
    while ((ended = ::waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Whatever of its group is still there: a stuck server or a child of it.
    ::kill(-pid, SIGKILL);
    if (ended == 0)
        ::waitpid(pid, &status, 0);
    pid = -1;
}

}  // namespace qv::test
