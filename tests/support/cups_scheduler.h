// A CUPS scheduler of the test's own: Debian's cupsd in the foreground,
// with its configuration, spool, cache, state and logs in a temporary
// directory and a local socket there as its only way in. It touches
// nothing of the machine's own spooler, which need not run at all.
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

#include "support/host_calls.h"

namespace qv::test {

// Who the scheduler names its default queue to (CUPS-Get-Default).
enum class DefaultQueueLookup {
    Open,
    // Only to a user who gives a password, which no test gives: a policy
    // of a spooler that does not tell.
    NeedsPassword,
};

class CupsScheduler {
public:
    // Starts cupsd and waits until it answers. Throws std::runtime_error,
    // with what the scheduler logged, when it cannot be started.
    explicit CupsScheduler(DefaultQueueLookup lookup = DefaultQueueLookup::Open);
    // Stops the scheduler (and its backends) and removes the directory.
    ~CupsScheduler();

    CupsScheduler(const CupsScheduler&) = delete;
    CupsScheduler& operator=(const CupsScheduler&) = delete;

    // The scheduler's socket, the value for CUPS_SERVER.
    const std::string& socket_path() const { return socket_path_; }
    // What a program needs to use this scheduler and no other: CUPS_SERVER,
    // and a HOME of its own so that no user's lpoptions choose the queue.
    std::vector<std::pair<std::string, std::string>> client_environment() const;

    // Runs one of CUPS's own commands (lpadmin, cupsdisable, lpstat...)
    // against this scheduler: its output, or std::runtime_error with it
    // when the command fails.
    std::string run_tool(const std::string& tool, const std::vector<std::string>& arguments) const;

    // A raw queue, enabled and accepting, that sends each job unchanged to
    // the device URI (socket://127.0.0.1:PORT).
    void add_raw_queue(const std::string& name, const std::string& device_uri) const;
    // The jobs of the queue that have completed, one line each.
    std::vector<std::string> completed_jobs(const std::string& queue) const;
    // The jobs of the queue that are still waiting or printing.
    std::vector<std::string> pending_jobs(const std::string& queue) const;

    // The scheduler's error log, for failure messages.
    std::string error_log() const;

private:
    void stop() noexcept;

    // All of the scheduler's files, removed once it has stopped.
    TempDirectory directory_;
    std::string socket_path_;
    pid_t pid_ = -1;
};

}  // namespace qv::test
