// Running the real program from outside: arguments, extra environment,
// bytes on a standard input pipe, standard output captured from a pipe.
#pragma once

#include <chrono>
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
    // The program is killed when it runs longer.
    std::chrono::milliseconds time_limit{10'000};
};

struct ProcessResult {
    // The exit status, or -1 when the program did not exit by itself.
    int exit_status = -1;
    int signal = 0;          // the signal that ended it, if one did
    bool timed_out = false;  // killed at the time limit
    std::string standard_output;
};

// Throws std::runtime_error when the program cannot be started.
ProcessResult run_process(const std::string& program, const ProcessRun& run);

// The program under test, as built.
ProcessResult run_quorvantelle(const ProcessRun& run);

}  // namespace qv::test
