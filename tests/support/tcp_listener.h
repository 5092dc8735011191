// A network printer on the loopback interface, for tests: it takes raw TCP
// connections, as an AppSocket printer on port 9100 does, and keeps what
// each one brought.
#pragma once

#include <sys/socket.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "support/stoppable_thread.h"

namespace qv::test {

// Binds a new socket of the family (AF_INET or AF_INET6) to a loopback
// port of the host's choosing; returns the socket and sets the port.
// Throws std::runtime_error when it cannot.
int bound_socket(int family, std::uint16_t& port);

class TcpListener {
public:
    enum class Behaviour {
        // Reads each connection to its end, then closes it: a printer.
        ReadsToEnd,
        // Accepts connections and never reads or closes them: a printer
        // that has stopped taking data. Its receive buffers are small.
        NeverReads,
        // Accepts each connection and resets it at once (RST, not FIN): a
        // printer that breaks the connection off once it was made.
        Resets,
    };

    // Listens on 127.0.0.1 (AF_INET) or ::1 (AF_INET6), on a port the host
    // chooses. Throws std::runtime_error when it cannot.
    explicit TcpListener(Behaviour behaviour = Behaviour::ReadsToEnd, int family = AF_INET);
    ~TcpListener();

    TcpListener(const TcpListener&) = delete;
    TcpListener& operator=(const TcpListener&) = delete;

    std::uint16_t port() const { return port_; }
    // "socket://127.0.0.1:PORT" or "socket://[::1]:PORT".
    std::string uri() const;

    // The bytes of each connection that has ended, in the order they were
    // accepted: waits until there are `count` of them or the limit passes.
    std::vector<std::string> ended_connections(std::size_t count, std::chrono::milliseconds limit);
    // How many connections have been accepted so far.
    std::size_t accepted() const;

private:
    void serve();

    Behaviour behaviour_;
    int family_;
    int listen_fd_ = -1;
    std::uint16_t port_ = 0;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t accepted_ = 0;
    std::vector<std::string> ended_;
    StoppableThread server_;
};

// A loopback port that refuses every connection: bound, never listening,
// so no other program can take it while the test runs.
class RefusingPort {
public:
    RefusingPort();
    ~RefusingPort();

    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;

    std::uint16_t port() const { return port_; }

private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
};

// A loopback port whose listener never accepts and whose backlog is full:
// the host drops each new connection's SYN, so a connect to it waits as
// for a host that is down.
class FullBacklogPort {
public:
    FullBacklogPort();
    ~FullBacklogPort();

    FullBacklogPort(const FullBacklogPort&) = delete;
    FullBacklogPort& operator=(const FullBacklogPort&) = delete;

    // "socket://127.0.0.1:PORT".
    std::string uri() const;
    // Whether a connect to the port is waiting for an answer (SYN sent).
    bool has_a_waiting_connect() const;

private:
    int listen_fd_ = -1;
    std::uint16_t port_ = 0;
    std::vector<int> fillers_;  // the connections made, which fill the backlog
};

}  // namespace qv::test
