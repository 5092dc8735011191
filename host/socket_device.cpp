#include "host/socket_device.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>

#include "base/fatal_error.h"

namespace qv {

namespace {

using std::chrono::milliseconds;

struct ConditionRow {
    int condition;
    ErrorCode code;
};

// Every errno a connection can end with that means more than "something
// went wrong": the printer cannot be reached, does not answer, or we may
// not talk to it. A connection that breaks off once it was made (EPIPE,
// ECONNRESET) falls to the last row: the printer was there and failed.
constexpr std::array kNetworkErrors{
    ConditionRow{ECONNREFUSED, ErrorCode::DeviceUnavailable},
    ConditionRow{EHOSTUNREACH, ErrorCode::DeviceUnavailable},
    ConditionRow{ENETUNREACH, ErrorCode::DeviceUnavailable},
    ConditionRow{EHOSTDOWN, ErrorCode::DeviceUnavailable},
    ConditionRow{ENETDOWN, ErrorCode::DeviceUnavailable},
    ConditionRow{EADDRNOTAVAIL, ErrorCode::DeviceUnavailable},
    ConditionRow{EAFNOSUPPORT, ErrorCode::DeviceUnavailable},
    ConditionRow{ETIMEDOUT, ErrorCode::DeviceTimeout},
    // A firewall rule or a policy that forbids the connection.
    ConditionRow{EACCES, ErrorCode::PermissionDenied},
    ConditionRow{EPERM, ErrorCode::PermissionDenied},
};

// getaddrinfo's answers. EAI_AGAIN is a name server that did not answer.
constexpr std::array kLookupErrors{
    ConditionRow{EAI_NONAME, ErrorCode::DeviceUnavailable},
    ConditionRow{EAI_NODATA, ErrorCode::DeviceUnavailable},
    ConditionRow{EAI_ADDRFAMILY, ErrorCode::DeviceUnavailable},
    ConditionRow{EAI_FAMILY, ErrorCode::DeviceUnavailable},
    ConditionRow{EAI_SERVICE, ErrorCode::DeviceUnavailable},
    ConditionRow{EAI_AGAIN, ErrorCode::DeviceTimeout},
};

template <std::size_t N>
ErrorCode code_for(const std::array<ConditionRow, N>& table, int condition,
                   ErrorCode otherwise = ErrorCode::DeviceIoError)
{
    for (const ConditionRow& row : table)
        if (row.condition == condition)
            return row.code;
    return otherwise;
}

// Waits until fd is ready for events: 0, or ETIMEDOUT at the deadline, or
// poll's own errno.
int wait_for(int fd, short events, const Deadline& deadline)
{
    for (;;) {
        if (deadline.passed())
            return ETIMEDOUT;
        pollfd entry{fd, events, 0};
        const int ready = ::poll(&entry, 1, deadline.poll_timeout());
        if (ready > 0)
            return 0;
        if (ready < 0 && errno != EINTR)
            return errno;
    }
}

struct LookupAnswer {
    int error = 0;
    int system_error = 0;  // errno, for EAI_SYSTEM: the lookup's thread had it
    addrinfo* addresses = nullptr;
};

struct AddressList {
    addrinfo* head = nullptr;
    ~AddressList()
    {
        if (head)
            ::freeaddrinfo(head);
    }
};

// The printer's addresses. A numeric address needs no name server; a name
// is looked up on a thread of its own, so that the lookup limit holds.
void look_up(const std::string& host, std::uint16_t port, milliseconds limit, const AddressLookup& lookup,
             AddressList& found)
{
    const std::string service = std::to_string(port);
    const std::optional<LookupAnswer> answer = run_within<LookupAnswer>(
        limit,
        [lookup, host, service] {
            LookupAnswer result;
            result.error = lookup(host, service, &result.addresses);
            result.system_error = errno;
            return result;
        },
        [](LookupAnswer& late) {
            if (late.addresses)
                ::freeaddrinfo(late.addresses);
        });
    if (!answer)
        port_failed(ErrorCode::DeviceTimeout);
    found.head = answer->addresses;
    if (answer->error != 0)
        port_failed(lookup_error_for(answer->error, answer->system_error));
    if (!found.head)
        port_failed(ErrorCode::DeviceUnavailable);
}

}  // namespace

ErrorCode network_error_for(int errno_value) { return code_for(kNetworkErrors, errno_value); }

ErrorCode lookup_error_for(int lookup_error, int errno_value)
{
    if (lookup_error == EAI_SYSTEM)
        return network_error_for(errno_value);
    return code_for(kLookupErrors, lookup_error);
}

AddressLookup host_address_lookup()
{
    return [](const std::string& host, const std::string& service, addrinfo** result) {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_flags = AI_NUMERICSERV;
        return ::getaddrinfo(host.c_str(), service.c_str(), &hints, result);
    };
}

SocketDevice::SocketDevice(const std::string& host, std::uint16_t port, NetworkLimits limits,
                           AddressLookup lookup, WaitClock& clock)
    : limits_(limits), clock_(clock)
{
    AddressList addresses;
    {
        // An address written as digits is taken as it is, without a thread.
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
        const std::string service = std::to_string(port);
        if (::getaddrinfo(host.c_str(), service.c_str(), &hints, &addresses.head) != 0) {
            addresses.head = nullptr;
            look_up(host, port, limits_.lookup, lookup, addresses);
        }
    }

    // Each address in turn, all within the one connect limit; the last
    // refusal is the one reported.
    const Deadline deadline(clock_, limits_.connect);
    ErrorCode refusal = ErrorCode::DeviceUnavailable;
    for (const addrinfo* address = addresses.head; address; address = address->ai_next) {
        const int fd = ::socket(address->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            refusal = network_error_for(errno);
            continue;
        }
        int error = 0;
        if (::connect(fd, address->ai_addr, address->ai_addrlen) != 0) {
            error = errno;
            if (error == EINPROGRESS || error == EINTR) {
                error = wait_for(fd, POLLOUT, deadline);
                if (error == ETIMEDOUT) {
                    ::close(fd);
                    port_failed(ErrorCode::DeviceTimeout);
                }
                socklen_t size = sizeof error;
                if (error == 0 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
                    error = errno;
            }
        }
        if (error == 0) {
            fd_ = fd;
            return;
        }
        ::close(fd);
        refusal = network_error_for(error);
    }
    port_failed(refusal);
}

SocketDevice::~SocketDevice() { close(); }

void SocketDevice::close() noexcept
{
    if (fd_ < 0)
        return;
    // After a failure the bytes already given to the connection still go:
    // our side ends after them rather than with a reset. Closing with
    // unread bytes from the printer would send a reset and drop them, so
    // whatever it has sent back is read away first.
    if (!finished_)
        ::shutdown(fd_, SHUT_WR);
    std::array<char, 512> back_channel{};
    while (::recv(fd_, back_channel.data(), back_channel.size(), MSG_DONTWAIT) > 0) {
    }
    ::close(fd_);
    fd_ = -1;
}

void SocketDevice::fail(ErrorCode code)
{
    close();
    port_failed(code);
}

void SocketDevice::write_byte(std::uint8_t byte)
{
    if (fd_ < 0 || finished_)
        port_failed(ErrorCode::DeviceUnavailable);
    const Deadline deadline(clock_, limits_.transfer);
    for (;;) {
        const ssize_t sent = ::send(fd_, &byte, 1, MSG_NOSIGNAL);
        if (sent == 1)
            return;
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            fail(network_error_for(errno));
        // The printer has stopped taking bytes and the connection is full.
        if (const int error = wait_for(fd_, POLLOUT, deadline))
            fail(network_error_for(error));
    }
}

void SocketDevice::finish()
{
    if (fd_ < 0 || finished_)
        return;
    finished_ = true;
    if (::shutdown(fd_, SHUT_WR) != 0)
        fail(network_error_for(errno));
    // The printer reads up to our end, then closes its side; anything it
    // sends back before that (status, PJL answers) is of no use to us.
    const Deadline deadline(clock_, limits_.transfer);
    std::array<char, 512> back_channel{};
    for (;;) {
        if (const int error = wait_for(fd_, POLLIN, deadline))
            fail(network_error_for(error));
        const ssize_t got = ::recv(fd_, back_channel.data(), back_channel.size(), 0);
        if (got == 0)
            return;
        if (got < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)
            fail(network_error_for(errno));
    }
}

}  // namespace qv
