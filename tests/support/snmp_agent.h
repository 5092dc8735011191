// An SNMP agent of the tests' own: Debian's snmpsimd serving the recorded
// printers in tests/support/snmp on a loopback UDP port, each under its own
// community (a recording's file name without .snmprec: "mono-laser").
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

#include "support/host_calls.h"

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

// A UDP port on 127.0.0.1 where nothing listens, as far as can be told.
std::uint16_t unused_udp_port();

}  // namespace qv::test
