// Runs of this same program beside it, each with arguments and variables of
// its own, their standard output and standard error taken whole: several
// printers are asked at once, each by a run of its own, with its own
// limits, its own held signals and its own hold on its device.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace qv {

// What a run may say on each stream; more is dropped.
inline constexpr std::size_t kMaxChildOutput = 256 * 1024;

struct ChildRun {
    std::vector<std::string> arguments;                               // after the program's name
    std::vector<std::pair<std::string, std::string>> environment;     // set on top of this one's
};

struct ChildEnd {
    std::string output;
    std::string errors;
    int exit_status = 0;  // 128 + n for a signal n, as a shell says it
};

class ChildRuns {
public:
    ChildRuns() = default;
    // A run still going is ended (SIGTERM) and waited for.
    ~ChildRuns();
    ChildRuns(const ChildRuns&) = delete;
    ChildRuns& operator=(const ChildRuns&) = delete;

    // Starts this program again with the run's arguments. A run that
    // cannot be started ends at once, with the reason on its errors and
    // the status for Out of memory (a process or pipe refused).
    void start(std::size_t index, const ChildRun& run);
    // Waits for one of the runs started to end. At least one must be
    // running or ended unseen.
    std::pair<std::size_t, ChildEnd> next_ended();

private:
    struct Child {
        std::size_t index;
        pid_t pid;
        int output_fd;
        int errors_fd;
        ChildEnd end;
    };
    void finish(Child& child);

    std::vector<Child> children_;
    std::vector<std::pair<std::size_t, ChildEnd>> ended_;
};

}  // namespace qv
