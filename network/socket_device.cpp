#include "network/socket_device.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/fatal_error.h"
#include "devices/answer_reading.h"
#include "port/device_errors.h"
#include "port/open_failure.h"
#include "process/run_within.h"

namespace qv {

namespace {

// What is read away from the printer at the close, at the most.
constexpr std::size_t kMaxDrainedAtClose = 64 * 1024;

using std::chrono::milliseconds;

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
        open_failed(ErrorCode::DeviceTimeout, OpenCause::NoAnswer);
    found.head = answer->addresses;
    if (answer->error != 0) {
        const std::string said = answer->error == EAI_SYSTEM ? std::strerror(answer->system_error)
                                                             : ::gai_strerror(answer->error);
        const ErrorCode code = lookup_error_for(answer->error, answer->system_error);
        open_failed(code, code == ErrorCode::DeviceTimeout ? OpenCause::NoAnswer : OpenCause::UnknownHost, said);
    }
    if (!found.head)
        open_failed(ErrorCode::DeviceUnavailable, OpenCause::UnknownHost);
}

// The printer's addresses: an address written as digits is taken as it is,
// without a thread; a name is looked up (look_up's failures).
void find_addresses(const std::string& host, std::uint16_t port, milliseconds limit,
                    const AddressLookup& lookup, AddressList& found)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
    const std::string service = std::to_string(port);
    if (::getaddrinfo(host.c_str(), service.c_str(), &hints, &found.head) != 0) {
        found.head = nullptr;
        look_up(host, port, limit, lookup, found);
    }
}

// One connection attempt: the connected descriptor, or the errno that
// refused it. Only a connect that runs out of time fails at once.
struct Attempt {
    int fd = -1;
    int error = 0;
};

Attempt connect_to(const addrinfo& address, const Deadline& deadline)
{
    const int fd = ::socket(address.ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return {-1, errno};
    int error = 0;
    if (::connect(fd, address.ai_addr, address.ai_addrlen) != 0) {
        error = errno;
        if (error == EINPROGRESS || error == EINTR) {
            error = wait_for(fd, POLLOUT, deadline);
            if (error == ETIMEDOUT) {
                ::close(fd);
                open_failed(ErrorCode::DeviceTimeout, OpenCause::NoAnswer);
            }
            socklen_t size = sizeof error;
            if (error == 0 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
                error = errno;
        }
    }
    if (error == 0)
        return {fd, 0};
    ::close(fd);
    return {-1, error};
}

// Each address in turn, all within the one connect limit: the connected
// descriptor, or the last refusal as the failure ("Device unavailable" for
// no address at all).
int connect_to_any(const AddressList& addresses, const Deadline& deadline)
{
    int refusal = 0;
    for (const addrinfo* address = addresses.head; address; address = address->ai_next) {
        const Attempt attempt = connect_to(*address, deadline);
        if (attempt.fd >= 0)
            return attempt.fd;
        refusal = attempt.error;
    }
    if (refusal == 0)
        open_failed(ErrorCode::DeviceUnavailable, OpenCause::UnknownHost);
    connection_failed(refusal);
}

}  // namespace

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
    find_addresses(host, port, limits_.lookup, lookup, addresses);
    fd_ = connect_to_any(addresses, Deadline(clock_, limits_.connect));
}

SocketDevice::~SocketDevice() { close(); }

void SocketDevice::close() noexcept
{
    if (fd_ < 0)
        return;
    // After a failure the bytes already given to the connection still go:
    // our side ends after them rather than with a reset. Closing with
    // unread bytes from the printer would send a reset and drop them, so
    // what it has sent back is read away first: what is waiting, up to a
    // bound, since a printer that talks on for ever would keep it going.
    if (!finished_ && !job_ended_)
        ::shutdown(fd_, SHUT_WR);
    std::array<char, 512> back_channel{};
    for (std::size_t drained = 0; drained < kMaxDrainedAtClose;) {
        const ssize_t got = ::recv(fd_, back_channel.data(), back_channel.size(), MSG_DONTWAIT);
        if (got <= 0)
            break;
        drained += static_cast<std::size_t>(got);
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

void SocketDevice::end_job()
{
    if (fd_ < 0 || finished_ || job_ended_)
        return;
    job_ended_ = true;
    if (::shutdown(fd_, SHUT_WR) != 0)
        fail(network_error_for(errno));
}

ListenEnd SocketDevice::listen(const AnswerFeed& feed)
{
    if (fd_ < 0 || finished_)
        return ListenEnd::CannotRead;
    DescriptorAnswers source(fd_, clock_);
    const ListenEnd end = listen_for_answers(source, feed, clock_, limits_.transfer);
    if (end != ListenEnd::CannotRead)
        return end;
    // A connection can always be read: its end before a word is the
    // printer's doing.
    if (source.read_error() != 0)
        fail(network_error_for(source.read_error()));
    return ListenEnd::Closed;
}

}  // namespace qv
