// quorvantelle --status DEST... over many printers, on the real program
// against the tests' own printers and a private CUPS scheduler. Prints:
//  - --status cups:* over 30 queues against one `lpstat -p -l` over the
//    same queues, runs interleaved, each the median of its rounds
//    (goal: at most 2x);
//  - --status over 30 socket:// printers of which 3 never answer, with a
//    network limit of 1 s, against that limit (goal: at most 1.3x);
//  - the peak resident set and the most descriptors open of the program
//    asking 16 and 100 printers: bounded by the number asked at once, not
//    by the number of printers.
// Usage: fleet_status [ROUNDS]   (default 20)

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/cups_scheduler.h"
#include "support/pjl_printer.h"
#include "support/process.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using qv::test::PjlBehaviour;
using qv::test::PjlNetworkPrinter;

double seconds_of(const std::string& program, const qv::test::ProcessRun& run)
{
    const auto start = Clock::now();
    const qv::test::ProcessResult result = qv::test::run_process(program, run);
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    if (result.exit_status < 0)
        std::fprintf(stderr, "%s did not end by itself\n", program.c_str());
    return elapsed;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

long open_descriptors(pid_t pid)
{
    DIR* folder = ::opendir(("/proc/" + std::to_string(pid) + "/fd").c_str());
    if (!folder)
        return 0;
    long count = 0;
    while (const dirent* entry = ::readdir(folder))
        count += entry->d_name[0] != '.';
    ::closedir(folder);
    return count - 1;  // the folder's own
}

long peak_resident_kib(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmHWM:"))
            return std::stol(line.substr(6));
    return 0;
}

// The program asking the printers, watched while it runs: its largest
// resident set and the most descriptors it had open at once.
std::pair<long, long> watched_run(const std::vector<std::string>& destinations)
{
    std::vector<std::string> arguments{QUORVANTELLE_BINARY, "--status"};
    arguments.insert(arguments.end(), destinations.begin(), destinations.end());
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    long most_resident = 0;
    long most_descriptors = 0;
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        most_resident = std::max(most_resident, peak_resident_kib(pid));
        most_descriptors = std::max(most_descriptors, open_descriptors(pid));
        std::this_thread::sleep_for(200us);
    }
    return {most_resident, most_descriptors};
}

}  // namespace

int main(int argc, char* argv[])
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;

    {
        qv::test::CupsScheduler scheduler;
        PjlNetworkPrinter printer(PjlBehaviour::Answers);
        for (int i = 0; i < 30; ++i)
            scheduler.add_raw_queue("queue" + std::to_string(i), printer.uri());
        qv::test::ProcessRun ours;
        ours.arguments = {"--status", "cups:*"};
        ours.environment = scheduler.client_environment();
        qv::test::ProcessRun lpstat;
        lpstat.arguments = {"-p", "-l"};
        lpstat.environment = scheduler.client_environment();
        std::vector<double> our_times;
        std::vector<double> lpstat_times;
        for (int round = 0; round < rounds; ++round) {
            our_times.push_back(seconds_of(QUORVANTELLE_BINARY, ours));
            lpstat_times.push_back(seconds_of("/usr/bin/lpstat", lpstat));
        }
        const double our = median(our_times);
        const double theirs = median(lpstat_times);
        std::printf("--status cups:* (30 queues) / lpstat -p -l      %5.2fx  (%.2f ms against %.2f ms)   goal <= 2x\n",
                    our / theirs, our * 1e3, theirs * 1e3);
    }

    {
        std::vector<std::unique_ptr<PjlNetworkPrinter>> printers;
        std::vector<std::string> destinations;
        for (int i = 0; i < 30; ++i) {
            printers.push_back(std::make_unique<PjlNetworkPrinter>(i % 10 == 4 ? PjlBehaviour::Silent
                                                                                : PjlBehaviour::Answers));
            destinations.push_back(printers.back()->uri());
        }
        qv::test::ProcessRun run;
        run.arguments = {"--status"};
        run.arguments.insert(run.arguments.end(), destinations.begin(), destinations.end());
        run.environment = {{"QUORVANTELLE_NET_TIMEOUT", "1"}};
        run.time_limit = 60s;
        std::vector<double> times;
        for (int round = 0; round < std::min(rounds, 5); ++round)
            times.push_back(seconds_of(QUORVANTELLE_BINARY, run));
        std::printf("--status over 30 printers, 3 silent / limit    %5.2fx  (%.2f s against 1 s)   goal <= 1.3x\n",
                    median(times), median(times));
    }

    for (const int count : {16, 100}) {
        std::vector<std::unique_ptr<PjlNetworkPrinter>> printers;
        std::vector<std::string> destinations;
        for (int i = 0; i < count; ++i) {
            printers.push_back(std::make_unique<PjlNetworkPrinter>(PjlBehaviour::Answers));
            destinations.push_back(printers.back()->uri());
        }
        const auto [resident, descriptors] = watched_run(destinations);
        std::printf("--status over %3d printers: peak RSS %6ld KiB, at most %3ld descriptors open\n", count, resident,
                    descriptors);
    }
    return 0;
}
