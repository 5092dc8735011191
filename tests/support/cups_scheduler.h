// A CUPS scheduler of the test's own: Debian's cupsd in the foreground,
// with its configuration, spool, cache, state and logs in a temporary
// directory, a local socket there and a loopback port as its only ways in.
// It touches nothing of the machine's own spooler, which need not run at
// all. On the loopback port each queue is an IPP printer too, with TLS
// where the client asks for it (a certificate the scheduler makes itself).
#pragma once

#include <sys/types.h>

#include <cstdint>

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

struct SchedulerSetup {
    DefaultQueueLookup default_queue_lookup = DefaultQueueLookup::Open;
    // Whether the scheduler knows PCL's MIME type, application/vnd.hp-PCL,
    // so that its queues list it among their formats. Debian's scheduler
    // does not: its queues list application/octet-stream and others.
    bool knows_pcl = false;
};

class CupsScheduler {
public:
    // Starts cupsd and waits until it answers. Throws std::runtime_error,
    // with what the scheduler logged, when it cannot be started.
    explicit CupsScheduler(SchedulerSetup setup = {});
    explicit CupsScheduler(DefaultQueueLookup lookup) : CupsScheduler(SchedulerSetup{lookup}) {}
    // Stops the scheduler (and its backends) and removes the directory.
    ~CupsScheduler();

    CupsScheduler(const CupsScheduler&) = delete;
    CupsScheduler& operator=(const CupsScheduler&) = delete;

    // The scheduler's socket, the value for CUPS_SERVER.
    const std::string& socket_path() const { return socket_path_; }
    // The queue as an IPP printer on the loopback port,
    // "ipp://127.0.0.1:PORT/printers/NAME" (the scheme as given).
    std::string printer_uri(const std::string& queue, const std::string& scheme = "ipp") const;

    // The certificate the scheduler made for TLS (etc/ssl/NAME.crt), once a
    // client has asked for TLS; empty before.
    std::string certificate_path() const;

    // Stops the scheduler, adds the lines to the queue's entry in its
    // printers.conf (as a backend leaves "Attribute marker-levels ..."),
    // and starts it again.
    void add_printer_lines(const std::string& queue, const std::vector<std::string>& lines);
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
    void start();
    void stop() noexcept;

    // All of the scheduler's files, removed once it has stopped.
    TempDirectory directory_;
    std::string socket_path_;
    std::uint16_t loopback_port_ = 0;
    pid_t pid_ = -1;
};

}  // namespace qv::test
