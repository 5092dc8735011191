// The serial port's waits on the real program, with pseudo-terminals
// standing in for the ports. Prints two figures:
//  - wake-ups a second while a command is stalled: COM1: is a
//    pseudo-terminal nobody reads, so the command cannot go on, and the
//    program's context switches are counted over a few seconds;
//  - the time of one scripted run of many commands on COM1: against the
//    same run on LPT1:, both pseudo-terminals read all the time. A
//    pseudo-terminal takes bytes at once, so what differs is the serial
//    port's own cost: opening, line settings, draining, closing.
// Usage: serial_waits [PROGRAM]   (default: the program of this build)

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/drained_pty.h"
#include "support/process.h"
#include "support/pty_device.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Voluntary and involuntary context switches of a process so far.
long context_switches(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    long total = 0;
    for (std::string line; std::getline(status, line);)
        if (line.find("ctxt_switches:") != std::string::npos)
            total += std::stol(line.substr(line.find(':') + 1));
    return total;
}

double stalled_wakeups_per_second(const std::string& program, std::chrono::seconds measured)
{
    qv::test::PtyDevice com1;
    com1.fill();
    int keys[2];
    if (::pipe(keys) != 0)
        return -1;
    const std::string variable = "QUORVANTELLE_COM1=" + com1.slave_path();
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(keys[0], STDIN_FILENO);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        ::putenv(const_cast<char*>(variable.c_str()));
        ::execl(program.c_str(), program.c_str(), "1", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(keys[0]);
    [[maybe_unused]] const auto written = ::write(keys[1], "E", 1);
    ::close(keys[1]);
    // Past the opening, into the wait for room.
    std::this_thread::sleep_for(1s);
    const long before = context_switches(child);
    std::this_thread::sleep_for(measured);
    const long after = context_switches(child);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    return static_cast<double>(after - before) / static_cast<double>(measured.count());
}

// The median of several runs of the keys on the port, in milliseconds.
double scripted_run_ms(const std::string& program, bool serial, const std::string& keys, int runs)
{
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        qv::test::DrainedPty port;
        qv::test::ProcessRun process;
        process.arguments = serial ? std::vector<std::string>{"1"} : std::vector<std::string>{};
        process.environment = {{serial ? "QUORVANTELLE_COM1" : "QUORVANTELLE_LPT1", port.slave_path()}};
        process.standard_input = keys;
        process.time_limit = 60s;
        const auto start = Clock::now();
        const qv::test::ProcessResult result = qv::test::run_process(program, process);
        const std::chrono::duration<double, std::milli> took = Clock::now() - start;
        if (result.exit_status != 0)
            std::fprintf(stderr, "run ended with status %d\n", result.exit_status);
        times.push_back(took.count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace

int main(int argc, char* argv[])
{
    const std::string program = argc > 1 ? argv[1] : QUORVANTELLE_BINARY;
    std::printf("program: %s\n", program.c_str());
    std::printf("stalled serial command: %.1f wake-ups a second\n", stalled_wakeups_per_second(program, 3s));

    // Every fixed-command key, three times over, and the test print.
    std::string keys;
    for (int round = 0; round < 3; ++round)
        keys += "ABCDEFGMNOPQSTUVWXY";
    keys += ";";
    const auto commands = static_cast<double>(keys.size());
    constexpr int kRuns = 5;
    const double serial = scripted_run_ms(program, true, keys, kRuns);
    const double parallel = scripted_run_ms(program, false, keys, kRuns);
    std::printf("scripted run of %.0f commands, median of %d: COM1: %.0f ms (%.2f ms a command), "
                "LPT1: %.0f ms (%.2f ms a command)\n",
                commands, kRuns, serial, serial / commands, parallel, parallel / commands);
    return 0;
}
