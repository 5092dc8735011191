// Running the real program from outside: arguments, extra environment,
// bytes on a standard input pipe, standard output and standard error
// captured from pipes.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace qv::test {

struct ProcessRun {
    std::vector<std::string> arguments;  // after the program's name
    // Set on top of the test's own environment.
    std::vector<std::pair<std::string, std::string>> environment;
    // Written to the program's standard input, which is then closed.
    std::string standard_input;
    // When set, the program's standard input instead: a descriptor shared
    // with the test, so its file offset afterwards tells how much was read.
    int standard_input_fd = -1;
    // When set, standard output is this path (a terminal, say), opened for
    // the program, instead of the pipe.
    std::string standard_output_path;
    // The program is killed when it runs longer.
    std::chrono::milliseconds time_limit{10'000};
    // Soft resource limits set in the child before the program starts
    // (RLIMIT_SIGPENDING, RLIMIT_STACK, ...), each with its value.
    std::vector<std::pair<int, rlim_t>> resource_limits;
};

struct ProcessResult {
    // The exit status, or -1 when the program did not exit by itself.
    int exit_status = -1;
    int signal = 0;          // the signal that ended it, if one did
    bool timed_out = false;  // killed at the time limit
    std::string standard_output;
    std::string standard_error;
    long max_resident_kib = 0;  // the largest resident set it had
    std::chrono::microseconds cpu_time{0};  // user and system time together
    long voluntary_waits = 0;  // times it gave the processor up to wait (ru_nvcsw)
};


// The test's own environment with these variables put over it, as
// NAME=value entries for execve.
std::vector<std::string> environment_with(const std::vector<std::pair<std::string, std::string>>& variables);

// The texts as execve wants them: pointers into them, then a null one.
std::vector<char*> pointers_to(std::vector<std::string>& texts);

// Throws std::runtime_error when the program cannot be started.
ProcessResult run_process(const std::string& program, const ProcessRun& run);

// Whether the process has the path open now.
bool holds_open(pid_t pid, const std::string& path);

// Whether the process holds an flock(2) on the file at path now.
bool holds_flock(pid_t pid, const std::string& path);

// Looks again every 10 ms until the condition holds or the limit passes;
// whether it held.
bool eventually(const std::function<bool()>& condition,
                std::chrono::milliseconds limit = std::chrono::seconds(5));

// The program under test, as built. A sanitizer report on its standard
// error fails the test; anything else there is passed on to the test's.
ProcessResult run_quorvantelle(const ProcessRun& run);

}  // namespace qv::test
