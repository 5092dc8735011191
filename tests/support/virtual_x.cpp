#include "support/virtual_x.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "support/process.h"

namespace qv::test {

namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

constexpr milliseconds kStartLimit{10'000};

// Starts the command with standard input and output on /dev/null and,
// when keep_fd is set, that descriptor as descriptor 3.
pid_t spawn(const std::vector<std::string>& command,
            const std::vector<std::pair<std::string, std::string>>& environment, int keep_fd = -1)
{
    std::vector<std::string> arguments = command;
    std::vector<std::string> entries = environment_with(environment);
    std::vector<char*> argv = pointers_to(arguments);
    std::vector<char*> envp = pointers_to(entries);
    const pid_t pid = ::fork();
    if (pid < 0)
        host_failed("fork");
    if (pid == 0) {
        ::setsid();
        const int null = ::open("/dev/null", O_RDWR);
        if (null < 0 || ::dup2(null, STDIN_FILENO) < 0 || ::dup2(null, STDOUT_FILENO) < 0 ||
            ::dup2(null, STDERR_FILENO) < 0 || (keep_fd >= 0 && ::dup2(keep_fd, 3) < 0))
            ::_exit(126);
        ::execvpe(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    return pid;
}

std::string first_line(const std::string& path)
{
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    return line;
}

// Whether the terminal on the process's standard input is in raw mode:
// the program has it.
bool in_raw_mode(pid_t pid)
{
    const int tty = ::open(("/proc/" + std::to_string(pid) + "/fd/0").c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    if (tty < 0)
        return false;
    termios modes{};
    const bool raw = ::tcgetattr(tty, &modes) == 0 && !(modes.c_lflag & (ICANON | ECHO));
    ::close(tty);
    return raw;
}

}  // namespace

BackgroundProcess::BackgroundProcess(const std::vector<std::string>& command,
                                     const std::vector<std::pair<std::string, std::string>>& environment, int keep_fd)
    : pid_(spawn(command, environment, keep_fd))
{
}

BackgroundProcess::~BackgroundProcess()
{
    if (ended_)
        return;
    ::kill(-pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
}

bool BackgroundProcess::wait_for_exit(milliseconds limit)
{
    const auto deadline = steady_clock::now() + limit;
    while (!ended_) {
        int status = 0;
        const pid_t ended = ::waitpid(pid_, &status, WNOHANG);
        if (ended == pid_ || (ended < 0 && errno != EINTR))
            ended_ = true;
        else if (steady_clock::now() >= deadline)
            return false;
        else
            std::this_thread::sleep_for(5ms);
    }
    // Whatever it left behind in its group goes with it.
    ::kill(-pid_, SIGKILL);
    return true;
}

bool installed(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    for (std::size_t start = 0; start <= folders.size();) {
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        const std::string candidate = folders.substr(start, end - start) + "/" + program;
        if (::access(candidate.c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

VirtualX::VirtualX()
{
    // Xvfb picks a free display itself and writes its number when ready.
    // Without -noreset it resets whenever its last client leaves: the
    // window searches while the emulator starts are such clients, and an
    // emulator that connects during the reset cannot open the display.
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        host_failed("pipe2");
    const int child_end = ::fcntl(fds[1], F_DUPFD, 10);  // not close-on-exec
    ::close(fds[1]);
    const std::vector<std::string> command{"Xvfb",        "-displayfd", "3",  "-screen", "0",
                                           "1024x768x24", "-nolisten",  "tcp", "-noreset"};
    server_.emplace(command, std::vector<std::pair<std::string, std::string>>{}, child_end);
    ::close(child_end);
    std::string number;
    const auto deadline = steady_clock::now() + kStartLimit;
    while (number.find('\n') == std::string::npos && steady_clock::now() < deadline) {
        pollfd readable{fds[0], POLLIN, 0};
        if (::poll(&readable, 1, 100) <= 0)
            continue;
        char chunk[16];
        const ssize_t got = ::read(fds[0], chunk, sizeof chunk);
        if (got <= 0)
            break;
        number.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(fds[0]);
    if (number.find('\n') == std::string::npos)
        throw std::runtime_error("Xvfb did not start");
    display_ = ":" + number.substr(0, number.find('\n'));
}

std::string VirtualX::xdotool(const std::vector<std::string>& arguments) const
{
    ProcessRun run;
    run.arguments = arguments;
    run.environment = {{"DISPLAY", display_}};
    run.time_limit = 10s;
    const ProcessResult result = run_process("/usr/bin/xdotool", run);
    if (result.exit_status != 0)
        throw std::runtime_error("xdotool failed: " + result.standard_error);
    return result.standard_output;
}

EmulatorWindow::EmulatorWindow(const VirtualX& x, const Emulator& emulator, std::vector<std::string> inner_command,
                               const std::vector<std::pair<std::string, std::string>>& environment,
                               const std::string& shell_before, const std::string& shell_after)
    : x_(x), directory_("quorvantelle-emulator")
{
    // The program's process id, for its terminal, and its exit status.
    const std::string script = directory_.path() + "/run";
    // Once it has ended, what the terminal sends for keys is recorded,
    // as a shell would be given it.
    std::ofstream(script) << "#!/bin/sh\n"
                             "dir=$1; shift\n"
                          << shell_before << "\n"
                          << "sh -c 'echo $$ > \"$0/pid\"; exec \"$@\"' \"$dir\" \"$@\"\n"
                             "status=$?\n"
                             "stty raw -echo\n"
                          << shell_after << "\n"
                          << "echo $status > \"$dir/status\"\n"
                             "exec cat > \"$dir/after\"\n";
    ::chmod(script.c_str(), 0755);
    const std::string title = "quorvantelle-" + std::to_string(::getpid()) + "-" + emulator.name;

    std::vector<std::string> command{emulator.program};
    command.insert(command.end(), emulator.options.begin(), emulator.options.end());
    command.insert(command.end(), {emulator.title_option, title, emulator.command_option});
    const auto program_at = std::find(inner_command.begin(), inner_command.end(), QUORVANTELLE_BINARY);
    inner_command.insert(program_at, {script, directory_.path()});
    command.insert(command.end(), inner_command.begin(), inner_command.end());

    std::vector<std::pair<std::string, std::string>> variables = environment;
    variables.emplace_back("DISPLAY", x_.display());
    emulator_.emplace(command, variables);

    const auto deadline = steady_clock::now() + kStartLimit;
    while (window_.empty() && steady_clock::now() < deadline) {
        try {
            const std::string found = x_.xdotool({"search", "--name", title});
            window_ = found.substr(0, found.find('\n'));
        } catch (const std::runtime_error&) {
            std::this_thread::sleep_for(50ms);
        }
    }
    if (window_.empty())
        throw std::runtime_error(std::string(emulator.name) + ": no window");
    std::optional<pid_t> program;
    while (steady_clock::now() < deadline) {
        if (!program) {
            const std::string pid = first_line(directory_.path() + "/pid");
            if (!pid.empty())
                program = static_cast<pid_t>(std::stol(pid));
        }
        if (program && in_raw_mode(*program))
            break;
        std::this_thread::sleep_for(20ms);
    }
    if (!program || !in_raw_mode(*program))
        throw std::runtime_error(std::string(emulator.name) + ": the program did not take its terminal");
    // What it sends its terminal right after raw mode (the key modes)
    // reaches the emulator meanwhile.
    std::this_thread::sleep_for(300ms);
    x_.xdotool({"windowfocus", window_});
    std::this_thread::sleep_for(50ms);
}

void EmulatorWindow::press(const std::vector<std::string>& keys) const
{
    std::vector<std::string> arguments{"key", "--delay", "40"};
    arguments.insert(arguments.end(), keys.begin(), keys.end());
    x_.xdotool(arguments);
}

std::optional<int> EmulatorWindow::wait_for_exit(milliseconds limit)
{
    const auto deadline = steady_clock::now() + limit;
    for (;;) {
        const std::string status = first_line(directory_.path() + "/status");
        if (!status.empty())
            return std::stoi(status);
        if (steady_clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(10ms);
    }
}

std::string EmulatorWindow::sent_after_exit(const std::vector<std::string>& keys, std::size_t count) const
{
    press(keys);
    return recorded_after_exit(count);
}

std::string EmulatorWindow::recorded_after_exit(std::size_t count) const
{
    const std::string path = directory_.path() + "/after";
    const auto deadline = steady_clock::now() + 2s;
    std::string bytes = read_file(path);
    while (bytes.size() < count && steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
        bytes = read_file(path);
    }
    std::this_thread::sleep_for(50ms);
    return read_file(path);
}

}  // namespace qv::test
