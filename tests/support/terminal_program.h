// The real program with a pseudo-terminal of its own as its controlling
// terminal, standard input and standard output: the test types on the
// master side and reads there every byte the program sends its terminal.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/pipe.h"

namespace qv::test {

struct TerminalRun {
    std::vector<std::string> arguments;
    // Set on top of the test's own environment, after the safe ports.
    std::vector<std::pair<std::string, std::string>> environment;
    std::string term = "xterm-256color";
    int columns = 80;
    int rows = 25;
};

class TerminalProgram {
public:
    // Starts the program; throws std::runtime_error when it cannot.
    explicit TerminalProgram(const TerminalRun& run);
    // Kills the program if it still runs.
    ~TerminalProgram();
    TerminalProgram(const TerminalProgram&) = delete;
    TerminalProgram& operator=(const TerminalProgram&) = delete;

    void type(std::string_view bytes) const;
    // What the program has sent to its terminal since the last call, once
    // nothing more has come for `quiet`.
    std::string output(std::chrono::milliseconds quiet = std::chrono::milliseconds(150));
    // Reads until the output since the last call holds text or the time
    // is up; returns all of it.
    std::string output_until(std::string_view text, std::chrono::milliseconds limit = std::chrono::seconds(5));

    pid_t pid() const { return pid_; }
    // The terminal's modes now, and as they were before the program ran.
    termios modes() const;
    const termios& modes_before() const { return modes_before_; }
    // The exit status, 128 + n for a signal n as a shell reports it;
    // nothing if the program still runs after `limit`. A sanitizer report
    // on its standard error fails the test.
    std::optional<int> wait_for_exit(std::chrono::milliseconds limit = std::chrono::seconds(5));

private:
    int master_ = -1;
    termios modes_before_{};
    pid_t pid_ = -1;
    std::optional<int> status_;
    Pipe errors_;
    std::string error_text_;
};

}  // namespace qv::test
