// An SNMP agent of the tests' own: Debian's snmpsimd serving the recorded
// printers in tests/support/snmp on a loopback UDP port, each under its own
// community (a recording's file name without .snmprec: "mono-laser").
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "support/host_calls.h"
#include "support/stoppable_thread.h"

namespace qv::test {

class SnmpAgent {
public:
    // Starts the simulator and waits until its port is open. Throws
    // std::runtime_error, with what it logged, when it cannot be started.
    SnmpAgent();
    // Stops it and removes its files.
    ~SnmpAgent();

    SnmpAgent(const SnmpAgent&) = delete;
    SnmpAgent& operator=(const SnmpAgent&) = delete;

    // The UDP port on 127.0.0.1.
    std::uint16_t port() const { return port_; }
    std::string log() const;

private:
    void stop() noexcept;

    TempDirectory directory_;
    std::uint16_t port_ = 0;
    pid_t pid_ = -1;
};

// A UDP port on 127.0.0.1 that takes every datagram and answers none: an
// agent that stays silent. Bound while the object lives.
class SilentAgent {
public:
    SilentAgent();
    ~SilentAgent();
    SilentAgent(const SilentAgent&) = delete;
    SilentAgent& operator=(const SilentAgent&) = delete;
    std::uint16_t port() const { return port_; }

private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
};

// An agent that speaks SNMPv1 alone, as an old printer's does: it stands
// in front of another agent on 127.0.0.1 and passes on the v1 requests
// (and their answers), dropping every other version's unanswered. The
// version is read from the message's first INTEGER, nothing more.
class V1OnlyRelay {
public:
    explicit V1OnlyRelay(std::uint16_t agent_port);
    ~V1OnlyRelay();
    V1OnlyRelay(const V1OnlyRelay&) = delete;
    V1OnlyRelay& operator=(const V1OnlyRelay&) = delete;
    std::uint16_t port() const { return port_; }
    // Requests of another version dropped so far.
    int dropped() const { return dropped_.load(); }
    int passed_on() const { return passed_.load(); }

private:
    void serve();

    // First, so that the sockets below are made once its pipe is.
    StoppableThread server_;
    int front_ = -1;  // where the program asks
    int back_ = -1;   // connected to the agent
    std::uint16_t port_ = 0;
    std::atomic<int> dropped_{0};
    std::atomic<int> passed_{0};
};

// A UDP port on 127.0.0.1 where nothing listens, as far as can be told.
std::uint16_t unused_udp_port();

}  // namespace qv::test
