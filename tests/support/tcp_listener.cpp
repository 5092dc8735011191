#include "support/tcp_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "support/host_calls.h"

namespace qv::test {

namespace {

// A loopback address of the family with the port, 0 for any.
sockaddr_storage loopback(int family, std::uint16_t port, socklen_t& size)
{
    sockaddr_storage address{};
    if (family == AF_INET6) {
        auto& in6 = reinterpret_cast<sockaddr_in6&>(address);
        in6.sin6_family = AF_INET6;
        in6.sin6_addr = in6addr_loopback;
        in6.sin6_port = htons(port);
        size = sizeof in6;
    } else {
        auto& in4 = reinterpret_cast<sockaddr_in&>(address);
        in4.sin_family = AF_INET;
        in4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        in4.sin_port = htons(port);
        size = sizeof in4;
    }
    return address;
}

}  // namespace

int bound_socket(int family, std::uint16_t& port)
{
    const int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        host_failed("socket");
    socklen_t size = 0;
    sockaddr_storage address = loopback(family, 0, size);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0) {
        ::close(fd);
        host_failed("bind");
    }
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        ::close(fd);
        host_failed("getsockname");
    }
    port = ntohs(family == AF_INET6 ? reinterpret_cast<sockaddr_in6&>(address).sin6_port
                                    : reinterpret_cast<sockaddr_in&>(address).sin_port);
    return fd;
}

namespace {

struct Connection {
    int fd;
    std::string bytes;
};

}  // namespace

TcpListener::TcpListener(Behaviour behaviour, int family) : behaviour_(behaviour), family_(family)
{
    listen_fd_ = bound_socket(family, port_);
    if (behaviour_ == Behaviour::NeverReads) {
        // Inherited by every accepted connection: it fills after little.
        const int smallest = 1;
        ::setsockopt(listen_fd_, SOL_SOCKET, SO_RCVBUF, &smallest, sizeof smallest);
    }
    if (::listen(listen_fd_, 16) != 0) {
        ::close(listen_fd_);
        host_failed("listen");
    }
    server_.start([this] { serve(); });
}

TcpListener::~TcpListener()
{
    server_.stop();
    ::close(listen_fd_);
}

std::string TcpListener::uri() const
{
    const std::string host = family_ == AF_INET6 ? "[::1]" : "127.0.0.1";
    return "socket://" + host + ":" + std::to_string(port_);
}

std::vector<std::string> TcpListener::ended_connections(std::size_t count, std::chrono::milliseconds limit)
{
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, limit, [&] { return ended_.size() >= count; });
    return ended_;
}

std::size_t TcpListener::accepted() const
{
    const std::lock_guard lock(mutex_);
    return accepted_;
}

void TcpListener::serve()
{
    std::vector<Connection> open;
    for (;;) {
        std::vector<pollfd> entries{{server_.stop_fd(), POLLIN, 0}, {listen_fd_, POLLIN, 0}};
        if (behaviour_ == Behaviour::ReadsToEnd)
            for (const Connection& connection : open)
                entries.push_back({connection.fd, POLLIN, 0});
        if (::poll(entries.data(), entries.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (entries[0].revents)
            break;
        if (entries[1].revents) {
            const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0 && behaviour_ == Behaviour::Resets) {
                // Counted before the reset: the program may end on it and
                // the test ask at once.
                {
                    const std::lock_guard lock(mutex_);
                    ++accepted_;
                    changed_.notify_all();
                }
                // Lingering for no time makes close send a reset.
                const linger abort{1, 0};
                ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
                ::close(fd);
            } else if (fd >= 0) {
                open.push_back({fd, {}});
                const std::lock_guard lock(mutex_);
                ++accepted_;
                changed_.notify_all();
            }
        }
        // Only connections that were polled; one accepted just now waits for the next turn.
        for (std::size_t i = 2; i < entries.size(); ++i) {
            if (!entries[i].revents)
                continue;
            Connection& connection = open[i - 2];
            char chunk[4096];
            const ssize_t got = ::read(connection.fd, chunk, sizeof chunk);
            if (got > 0) {
                connection.bytes.append(chunk, static_cast<std::size_t>(got));
                continue;
            }
            if (got < 0 && errno == EINTR)
                continue;
            // The end of the command: close our side as a printer does.
            ::close(connection.fd);
            connection.fd = -1;
            const std::lock_guard lock(mutex_);
            ended_.push_back(std::move(connection.bytes));
            changed_.notify_all();
        }
        std::erase_if(open, [](const Connection& connection) { return connection.fd < 0; });
    }
    for (const Connection& connection : open)
        ::close(connection.fd);
}

RefusingPort::RefusingPort() { fd_ = bound_socket(AF_INET, port_); }

RefusingPort::~RefusingPort() { ::close(fd_); }

namespace {

// A non-blocking connect to the port: whether it was made within the limit.
bool connects_within(int fd, std::uint16_t port, int limit_ms)
{
    socklen_t size = 0;
    const sockaddr_storage address = loopback(AF_INET, port, size);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), size) == 0)
        return true;
    if (errno != EINPROGRESS)
        host_failed("connect");
    pollfd ready{fd, POLLOUT, 0};
    return ::poll(&ready, 1, limit_ms) == 1;
}

}  // namespace

FullBacklogPort::FullBacklogPort()
{
    listen_fd_ = bound_socket(AF_INET, port_);
    // A backlog of none still takes a connection or two: fill it until a
    // connect is left waiting.
    if (::listen(listen_fd_, 0) != 0) {
        ::close(listen_fd_);
        host_failed("listen");
    }
    constexpr int kMostFillers = 16;
    while (fillers_.size() < kMostFillers) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0)
            host_failed("socket");
        if (!connects_within(fd, port_, 100)) {
            // Full: the waiting one goes, so that only others wait here.
            ::close(fd);
            return;
        }
        fillers_.push_back(fd);
    }
    for (const int fd : fillers_)
        ::close(fd);
    ::close(listen_fd_);
    throw std::runtime_error("the loopback backlog never filled");
}

FullBacklogPort::~FullBacklogPort()
{
    for (const int fd : fillers_)
        ::close(fd);
    ::close(listen_fd_);
}

std::string FullBacklogPort::uri() const { return "socket://127.0.0.1:" + std::to_string(port_); }

bool FullBacklogPort::has_a_waiting_connect() const
{
    // Each line: "sl local_address rem_address st ...", addresses as
    // hexadecimal IP:PORT, state 02 for SYN_SENT.
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);
    char remote_port[8];
    std::snprintf(remote_port, sizeof remote_port, ":%04X", port_);
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        fields >> slot >> local >> remote >> state;
        if (remote.ends_with(remote_port) && state == "02")
            return true;
    }
    return false;
}

}  // namespace qv::test
