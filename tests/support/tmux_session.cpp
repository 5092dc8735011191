#include "support/tmux_session.h"
#include "support/host_calls.h"
#include "support/menu_rows.h"
#include "support/safe_ports.h"
#include "support/sanitizer_report.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

extern char** environ;

namespace qv::test {

namespace {

namespace fs = std::filesystem;

constexpr milliseconds kPollEvery{20};

std::string quoted(const std::string& text)
{
    std::string out = "'";
    for (char c : text) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

struct Output {
    int status = -1;
    std::string text;
};

// Runs a program found on PATH with no terminal of its own and returns
// its standard output. TMUX is removed so a test run from inside tmux
// still starts a server of its own.
Output run(const std::vector<std::string>& arguments)
{
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry)
        if (std::strncmp(*entry, "TMUX=", 5) != 0)
            environment.emplace_back(*entry);
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe2 failed");
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t child = 0;
    const int spawned = ::posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) {
        ::close(out[0]);
        throw std::runtime_error("cannot run " + arguments[0] + ": " + std::strerror(spawned));
    }
    Output result;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(out[0], buffer, sizeof buffer);
        if (got > 0)
            result.text.append(buffer, static_cast<std::size_t>(got));
        else if (got == 0 || errno != EINTR)
            break;
    }
    ::close(out[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// Whether a process that is not ours to wait for has ended: gone, or a
// zombie its parent has yet to reap.
bool has_ended(pid_t pid)
{
    if (::kill(pid, 0) != 0 && errno == ESRCH)
        return true;
    const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t name_end = stat.rfind(')');
    return name_end != std::string::npos && name_end + 2 < stat.size() && stat[name_end + 2] == 'Z';
}

template <typename Result>
std::optional<Result> poll_until(milliseconds limit, const std::function<std::optional<Result>()>& attempt)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (auto result = attempt())
            return result;
        if (std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(kPollEvery);
    }
}

// SGR parameters applied to a cell's colours, as tmux writes them.
void apply_sgr(const std::string& parameters, PaneCell& pen)
{
    std::vector<int> codes;
    std::stringstream in(parameters);
    std::string part;
    while (std::getline(in, part, ';'))
        codes.push_back(part.empty() ? 0 : std::atoi(part.c_str()));
    if (codes.empty())
        codes.push_back(0);
    for (std::size_t i = 0; i < codes.size(); ++i) {
        const int code = codes[i];
        if (code == 0) {
            pen = PaneCell{};
        } else if (code == 1) {
            pen.bold = true;
        } else if (code == 5) {
            pen.blink = true;
        } else if (code == 22) {
            pen.bold = false;
        } else if (code == 25) {
            pen.blink = false;
        } else if (code >= 30 && code <= 37) {
            pen.foreground = code - 30;
        } else if (code == 39) {
            pen.foreground = -1;
        } else if (code >= 40 && code <= 47) {
            pen.background = code - 40;
        } else if (code == 49) {
            pen.background = -1;
        } else if (code >= 90 && code <= 97) {
            pen.foreground = code - 90 + 8;
        } else if (code >= 100 && code <= 107) {
            pen.background = code - 100 + 8;
        } else if ((code == 38 || code == 48) && i + 2 < codes.size() && codes[i + 1] == 5) {
            (code == 38 ? pen.foreground : pen.background) = codes[i + 2];
            i += 2;
        }
    }
}

}  // namespace

PaneScreen parse_pane_capture(const std::string& capture)
{
    PaneScreen screen;
    std::stringstream in(capture);
    std::string line;
    PaneCell pen;
    while (std::getline(in, line)) {
        std::string text;
        std::vector<PaneCell> cells;
        for (std::size_t at = 0; at < line.size();) {
            const auto byte = static_cast<unsigned char>(line[at]);
            if (byte == 0x1b && at + 1 < line.size() && line[at + 1] == '[') {
                std::size_t end = at + 2;
                while (end < line.size() && !(line[end] >= 0x40 && line[end] <= 0x7e))
                    ++end;
                if (end < line.size() && line[end] == 'm')
                    apply_sgr(line.substr(at + 2, end - at - 2), pen);
                at = end + 1;
                continue;
            }
            if (byte == 0x1b) {  // other escapes (character sets): skip two bytes
                at += 2;
                continue;
            }
            const std::size_t length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
            PaneCell cell = pen;
            cell.text = line.substr(at, length);
            text += cell.text;
            cells.push_back(cell);
            at += length;
        }
        screen.lines.push_back(text);
        screen.cells.push_back(cells);
    }
    return screen;
}

TmuxSession::TmuxSession(const PaneRun& run)
    : directory_("qv-pane"), sanitizer_report_expected_(run.sanitizer_report_expected)
{
    // The server's socket lives in the test's own directory: tmux's
    // kill-server leaves the socket file behind, and it goes with the rest.
    socket_ = file("tmux");
    // The program runs under an inner shell that writes its own pid and
    // then becomes the program, so the pid is the program's.
    std::string command = "exec env";
    for (const auto& [name, value] : with_safe_ports(run.environment))
        command += " " + quoted(name + "=" + value);
    command += " " + quoted(run.program);
    for (const std::string& argument : run.arguments)
        command += " " + quoted(argument);
    std::ofstream script(file("run.sh"));
    // The shell's own notes ("Terminated") would land on the screen.
    script << "exec 3>&2 2>/dev/null\n";
    if (!run.stty_settings.empty())
        script << "stty " << run.stty_settings << "\n";
    script << "while :; do\n"
           << "stty -g > " << quoted(file("modes-before")) << "\n"
           << "(exec sh -c 'echo $$ > \"$0\"; " << "eval \"$1\"' " << quoted(file("pid")) << " "
           << quoted(command) << " 2>>" << quoted(file("errors")) << " 3>&-)\n"
           << "status=$?\n"
           << "stty -g > " << quoted(file("modes-after")) << "\n"
           << "echo $status > " << quoted(file("status.new")) << "\n"
           << "mv " << quoted(file("status.new")) << " " << quoted(file("status")) << "\n";
    if (run.restartable)
        script << "while [ ! -e " << quoted(file("go")) << " ]; do sleep 0.02; done\n"
               << "rm -f " << quoted(file("go")) << "\n";
    else  // The pane stays, with what the program left on it.
        script << "exec sleep 600\n";
    script << "done\n";
    script.close();

    const std::string utf8 = "C.UTF-8";
    tmux({"start-server", ";",
          "set-option", "-g", "default-terminal", run.term, ";",
          "set-option", "-s", "escape-time", "0", ";",
          "new-session", "-d", "-s", "qv", "-x", std::to_string(run.columns), "-y", std::to_string(run.rows),
          "-e", "LANG=" + utf8, "-e", "LC_ALL=" + utf8, "sh " + quoted(file("run.sh"))});
}

TmuxSession::~TmuxSession()
{
    if (!sanitizer_report_expected_ && holds_sanitizer_report(program_errors()))
        ADD_FAILURE() << "the program under test had a sanitizer report:\n" << program_errors();
    // A program still running when its terminal goes away must end by
    // itself (a hang-up, then EIO on every write): it is waited for, and
    // killed and reported if it does not.
    const std::string pid_text = read_file(file("pid"));
    const std::optional<pid_t> program = read_file(file("status")).empty() && !pid_text.empty() && pid_text.back() == '\n'
                                             ? std::optional<pid_t>(std::atoi(pid_text.c_str()))
                                             : std::nullopt;
    std::optional<pid_t> server;
    try {
        const std::string text = tmux({"display-message", "-p", "#{pid}"}, false);
        if (!text.empty())
            server = static_cast<pid_t>(std::atoi(text.c_str()));
        tmux({"kill-server"}, false);
    } catch (...) {
    }
    for (const std::optional<pid_t>& pid : {program, server}) {
        if (!pid || *pid <= 0)
            continue;
        const bool ended = poll_until<bool>(kPaneWait, [&]() -> std::optional<bool> {
            return has_ended(*pid) ? std::optional<bool>(true) : std::nullopt;
        }).has_value();
        if (!ended) {
            ::kill(*pid, SIGKILL);
            ADD_FAILURE() << (pid == program ? "the program under test" : "the tmux server") << " (pid " << *pid
                          << ") still ran after its tmux server was killed";
        }
    }
}

std::string TmuxSession::tmux(const std::vector<std::string>& arguments, bool must_succeed) const
{
    std::vector<std::string> full{"tmux", "-S", socket_, "-f", "/dev/null"};
    full.insert(full.end(), arguments.begin(), arguments.end());
    Output output = run(full);
    if (must_succeed && output.status != 0)
        throw std::runtime_error("tmux " + arguments.front() + " failed");
    return output.text;
}

std::string TmuxSession::target() const { return "qv:0.0"; }

std::string TmuxSession::file(const std::string& name) const { return directory_.path() + "/" + name; }

void TmuxSession::send_keys(const std::vector<std::string>& keys) const
{
    std::vector<std::string> arguments{"send-keys", "-t", target()};
    arguments.insert(arguments.end(), keys.begin(), keys.end());
    tmux(arguments);
}

void TmuxSession::send_text(const std::string& text) const { tmux({"send-keys", "-t", target(), "-l", text}); }

void TmuxSession::resize(int columns, int rows) const
{
    tmux({"resize-window", "-t", "qv", "-x", std::to_string(columns), "-y", std::to_string(rows)});
}

std::vector<std::string> TmuxSession::capture() const
{
    std::vector<std::string> lines;
    std::stringstream in(tmux({"capture-pane", "-p", "-N", "-t", target()}));
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

PaneScreen TmuxSession::capture_with_colours() const
{
    return parse_pane_capture(tmux({"capture-pane", "-p", "-N", "-e", "-t", target()}));
}

std::string TmuxSession::display(const std::string& format) const
{
    std::string text = tmux({"display-message", "-p", "-t", target(), format});
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

std::pair<bool, std::vector<std::string>> TmuxSession::wait_for_screen(
    const std::function<bool(const std::vector<std::string>&)>& condition, milliseconds limit) const
{
    std::vector<std::string> last;
    const auto held = poll_until<bool>(limit, [&]() -> std::optional<bool> {
        last = capture();
        return condition(last) ? std::optional<bool>(true) : std::nullopt;
    });
    return {held.has_value(), last};
}

std::optional<pid_t> TmuxSession::program_pid(milliseconds limit) const
{
    return poll_until<pid_t>(limit, [&]() -> std::optional<pid_t> {
        const std::string text = read_file(file("pid"));
        if (text.empty() || text.back() != '\n')
            return std::nullopt;
        return static_cast<pid_t>(std::atoi(text.c_str()));
    });
}

std::optional<int> TmuxSession::wait_for_exit(milliseconds limit) const
{
    return poll_until<int>(limit, [&]() -> std::optional<int> {
        const std::string text = read_file(file("status"));
        if (text.empty())
            return std::nullopt;
        return std::atoi(text.c_str());
    });
}

std::string TmuxSession::modes_before() const { return read_file(file("modes-before")); }
std::string TmuxSession::modes_after() const { return read_file(file("modes-after")); }
void TmuxSession::record_output() const
{
    tmux({"pipe-pane", "-O", "-t", target(), "cat > '" + file("output") + "'"});
}

std::string TmuxSession::recorded_output() const { return read_file(file("output")); }

std::string TmuxSession::program_errors() const { return read_file(file("errors")); }

void TmuxSession::restart() const
{
    for (const char* name : {"status", "pid", "modes-before", "modes-after"})
        fs::remove(file(name));
    std::ofstream(file("go")).close();
}

std::unique_ptr<TmuxSession> start_quorvantelle(std::vector<std::string> arguments,
                                                std::vector<std::pair<std::string, std::string>> environment,
                                                std::string term)
{
    PaneRun run;
    run.term = std::move(term);
    run.program = QUORVANTELLE_BINARY;
    run.arguments = std::move(arguments);
    run.environment = std::move(environment);
    auto session = std::make_unique<TmuxSession>(run);
    if (!session->wait_for_screen([](const auto& lines) { return shows_menu(lines); }).first)
        throw std::runtime_error("the menu did not appear");
    return session;
}

}  // namespace qv::test
