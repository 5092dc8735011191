// A server program of the tests' own run in the background (a scheduler,
// an SNMP agent): in a process group of its own, so that stopping it takes
// whatever it started too, with its output in a log file.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace qv::test {

// Starts the command (its program looked up on PATH where the name has no
// slash) with /dev/null as its input and its output and errors added to
// the log; its process id. Throws std::runtime_error when it cannot fork.
pid_t start_in_background(std::vector<std::string> command, const std::string& log_path);

// Asks the server to end (SIGTERM) and waits up to the limit, then kills
// whatever is left of its group and reaps it; pid is -1 afterwards.
// Nothing for a pid that is not above 0.
void stop_in_background(pid_t& pid, std::chrono::milliseconds limit) noexcept;

}  // namespace qv::test
