#include "network/spooler_connection.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <ctime>
#include <memory>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "base/fatal_error.h"
#include "network/cups_library.h"
#include "network/printer_certificate.h"
#include "port/device_errors.h"
#include "port/open_failure.h"
#include "process/run_within.h"
#include "process/way_out.h"

namespace qv {

namespace {

// libcups asks for a password through this. We never ask: a queue that
// wants one is refused, and no secret is typed, shown or kept.
const char* no_password(const char*, http_t*, const char*, const char*, void*) { return nullptr; }

// How often libcups asks whether to go on waiting for an answer: a wait
// ends at most this long after its deadline.
constexpr std::chrono::milliseconds kAnswerCheck{250};

// Called by libcups whenever kAnswerCheck has passed without a byte of the
// answer; 1 goes on waiting, 0 ends the wait.
int keep_waiting(http_t*, void* data)
{
    auto& answer = *static_cast<SpoolerAnswerWait*>(data);
    if (answer.clock->now() < answer.deadline)
        return 1;
    answer.timed_out = true;
    return 0;
}

// Cuts the connection off, from a thread of its own, once an answer's
// deadline has passed: libcups asks keep_waiting only while nothing
// arrives, so an answer that keeps coming a byte at a time would hold it
// for ever. The watch cuts through a descriptor of its own for the
// connection's socket, which it alone closes once it has ended: libcups may
// close its own meanwhile and the number be reused, and the watch never
// touches any other file by it.
class AnswerCutOff {
public:
    // Throws FatalError "Out of memory" when no descriptor or thread can be
    // had. A connection without a socket now has nothing to cut.
    AnswerCutOff(WaitClock::TimePoint deadline, int connection)
    {
        if (connection < 0)
            return;
        socket_ = ::fcntl(connection, F_DUPFD_CLOEXEC, 0);
        if (socket_ < 0)
            port_failed(ErrorCode::OutOfMemory);
        try {
            // The signals sent from outside stay with the thread that holds them.
            const OutsideSignalsBlocked blocked;
            thread_ = std::thread([this, deadline] { watch(deadline); });
        } catch (const std::system_error&) {
            ::close(socket_);
            port_failed(ErrorCode::OutOfMemory);
        }
    }
    ~AnswerCutOff()
    {
        stop();
        if (socket_ >= 0)
            ::close(socket_);
    }
    AnswerCutOff(const AnswerCutOff&) = delete;
    AnswerCutOff& operator=(const AnswerCutOff&) = delete;

    // Ends the watch; true when it had to cut.
    bool stop()
    {
        {
            const std::lock_guard lock(mutex_);
            done_ = true;
        }
        answered_.notify_one();
        if (thread_.joinable())
            thread_.join();
        return cut_;
    }

private:
    void watch(WaitClock::TimePoint deadline)
    {
        std::unique_lock lock(mutex_);
        // keep_waiting ends a silent wait by this time: the cut is for an
        // answer that is still coming.
        if (answered_.wait_until(lock, deadline + kAnswerCheck, [this] { return done_; }))
            return;
        cut_ = true;
        ::shutdown(socket_, SHUT_RDWR);
    }

    int socket_ = -1;
    std::mutex mutex_;
    std::condition_variable answered_;
    bool done_ = false;
    std::atomic<bool> cut_{false};
    std::thread thread_;
};

// What call gives back, its answer held to the transfer limit as a whole.
template <typename Call>
auto within_answer_limit(SpoolerAnswerWait& answer, http_t* http, const Call& call)
{
    answer.start();
    AnswerCutOff cut_off(answer.deadline, cups_library().httpGetFd(http));
    auto result = call();
    if (cut_off.stop())
        answer.timed_out = true;
    return result;
}

// The spooler's addresses, or "Device unavailable" when it has none. A
// spooler on a local socket has no name to look up; a name is looked up on
// a thread of its own, so that the lookup limit holds ("Device timeout").
http_addrlist_t* spooler_addresses(const std::string& server, const std::string& service,
                                   std::chrono::milliseconds limit)
{
    const CupsLibrary& cups = cups_library();
    http_addrlist_t* addresses = nullptr;
    if (server.starts_with('/')) {
        addresses = cups.httpAddrGetList(server.c_str(), AF_UNSPEC, service.c_str());
    } else {
        const auto found = run_within<http_addrlist_t*>(
            limit, [&cups, server, service] { return cups.httpAddrGetList(server.c_str(), AF_UNSPEC, service.c_str()); },
            [&cups](http_addrlist_t*& late) { cups.httpAddrFreeList(late); });
        if (!found)
            open_failed(ErrorCode::DeviceTimeout, OpenCause::NoAnswer);
        addresses = *found;
    }
    if (!addresses)
        open_failed(ErrorCode::DeviceUnavailable, OpenCause::NoSpooler, server + ": " + cups.cupsLastErrorString());
    return addresses;
}

// The spooler's refusal by its status, in its own words: not allowed, no
// answer in time, or the cause given.
[[noreturn]] void spooler_refused(const SpoolerStatus& answer, OpenCause otherwise)
{
    const ErrorCode code = print_queue_error_for(answer.status);
    const OpenCause cause = code == ErrorCode::PermissionDenied ? OpenCause::SpoolerRefused
                            : code == ErrorCode::DeviceTimeout  ? OpenCause::NoAnswer
                                                                : otherwise;
    open_failed(code, cause, answer.said);
}

// A server that is not there or refused, in libcups's words: the user's
// spooler with its address, a printer by the address the report names.
[[noreturn]] void not_there(const IppServer& server)
{
    const std::string said = cups_library().cupsLastErrorString();
    open_failed(ErrorCode::DeviceUnavailable, OpenCause::NoSpooler, server.printer ? said : server.host + ": " + said);
}

SpoolerStatus last_status()
{
    const CupsLibrary& cups = cups_library();
    return {cups.cupsLastError(), cups.cupsLastErrorString()};
}

}  // namespace

IppServer user_spooler()
{
    const CupsLibrary& cups = cups_library();
    return {cups.cupsServer(), cups.ippPort(), cups.cupsEncryption()};
}

SpoolerConnection::SpoolerConnection(const IppServer& server, const NetworkLimits& limits, WaitClock& clock)
{
    const CupsLibrary& cups = cups_library();
    cups.cupsSetPasswordCB2(no_password, nullptr);
    http_addrlist_t* addresses = spooler_addresses(server.host, std::to_string(server.port), limits.lookup);

    // Made without connecting, so that the time-out callback holds the
    // connect's own waits too: with encryption, its TLS handshake would
    // otherwise wait libcups's own time for a spooler that says nothing.
    http_ = cups.httpConnect2(server.host.c_str(), server.port, addresses, AF_UNSPEC, server.encryption, 1, 0,
                              nullptr);
    cups.httpAddrFreeList(addresses);
    if (!http_)
        not_there(server);
    answer_.clock = &clock;
    const auto check = std::min({limits.connect, limits.transfer, kAnswerCheck});
    cups.httpSetTimeout(http_, std::chrono::duration<double>(check).count(), keep_waiting, &answer_);

    answer_.limit = limits.connect;
    answer_.start();
    const Deadline connect_deadline(clock, limits.connect);
    const bool connected = server.encryption == HTTP_ENCRYPTION_ALWAYS
                               ? connect_with_tls(limits.connect, check)
                               : cups.httpReconnect2(http_, static_cast<int>(limits.connect.count()), nullptr) == 0;
    answer_.limit = limits.transfer;
    if (!connected) {
        // libcups keeps no errno of a connection it could not make (its
        // own clean-up overwrites it), so the clock tells a spooler that
        // did not answer in time from one that is not there or refused.
        const bool late = answer_.timed_out || connect_deadline.passed();
        if (http_)
            cups.httpClose(http_);
        http_ = nullptr;
        if (late)
            open_failed(ErrorCode::DeviceTimeout, OpenCause::NoAnswer);
        not_there(server);
    }
    if (server.printer) {
        printer_host_ = server.host;
        try {
            check_certificate_once();
        } catch (...) {
            cups.httpClose(http_);
            http_ = nullptr;
            throw;
        }
    }
}

void SpoolerConnection::check_certificate_once() const
{
    if (printer_host_.empty() || certificate_checked_ || !cups_library().httpIsEncrypted(http_))
        return;
    certificate_checked_ = true;
    check_printer_certificate(http_, printer_host_);
}

bool SpoolerConnection::connect_with_tls(std::chrono::milliseconds limit, std::chrono::milliseconds check)
{
    // libcups's TLS handshake from the first byte waits 10 seconds on a
    // silent server before it asks the time-out callback, whatever that
    // callback's interval, and its socket exists only inside the call. So
    // the call runs on a thread of its own, with a wait of its own that
    // outlives this object: a connection still not made at the limit is
    // left to that thread, which closes it.
    const CupsLibrary& cups = cups_library();
    auto handshake_wait = std::make_shared<SpoolerAnswerWait>(answer_);
    cups.httpSetTimeout(http_, std::chrono::duration<double>(check).count(), keep_waiting, handshake_wait.get());
    http_t* http = std::exchange(http_, nullptr);
    const auto made = run_within<int>(
        limit + kAnswerCheck,
        [&cups, http, handshake_wait, limit] {
            return cups.httpReconnect2(http, static_cast<int>(limit.count()), nullptr);
        },
        [&cups, http](int&) { cups.httpClose(http); });
    if (!made) {
        answer_.timed_out = true;
        return false;
    }
    http_ = http;
    answer_.timed_out = handshake_wait->timed_out;
    cups.httpSetTimeout(http_, std::chrono::duration<double>(check).count(), keep_waiting, &answer_);
    return *made == 0;
}

ipp_t* SpoolerConnection::request(ipp_t* request, const std::string& resource, int file) const
{
    const CupsLibrary& cups = cups_library();
    ipp_t* answer = within_answer_limit(answer_, http_, [&] {
        return file >= 0 ? cups.cupsDoIORequest(http_, request, resource.c_str(), file, -1)
                         : cups.cupsDoRequest(http_, request, resource.c_str());
    });
    // A printer that asked for TLS only when asked (426 Upgrade Required,
    // which libcups follows inside the request) has its certificate checked
    // before its answer counts. Every talk with a printer opens with a
    // question, so no job has gone out by then.
    try {
        check_certificate_once();
    } catch (...) {
        cups.ippDelete(answer);
        throw;
    }
    return answer;
}

ipp_t* SpoolerConnection::successful_request(ipp_t* request, const std::string& resource) const
{
    const CupsLibrary& cups = cups_library();
    ipp_t* answer = this->request(request, resource);
    if (!answer || timed_out() || cups.cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE) {
        cups.ippDelete(answer);
        port_failed(last_failure());
    }
    return answer;
}

SpoolerStatus SpoolerConnection::expect_answer(const std::string& name) const
{
    const CupsLibrary& cups = cups_library();
    ipp_t* asking = cups.ippNewRequest(name.empty() ? IPP_OP_CUPS_GET_DEFAULT : IPP_OP_GET_PRINTER_ATTRIBUTES);
    // The default lookup is a question to the spooler itself.
    const QueueAddress address = name.empty() ? QueueAddress{"", "/"} : queue_address(name);
    if (!name.empty())
        cups.ippAddString(asking, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, address.uri.c_str());
    cups.ippAddString(asking, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "printer-name");
    cups.ippDelete(request(asking, address.resource));
    if (answer_.timed_out)
        open_failed(ErrorCode::DeviceTimeout, OpenCause::NoAnswer);
    const SpoolerStatus status = last_status();
    // The spooler's "no such queue" (or a refusal) is the answer. The user's
    // default may still come from their own settings, which libcups reads
    // without asking anyone: a failed default lookup counts only without.
    if (!name.empty() && status.status > IPP_STATUS_OK_EVENTS_COMPLETE)
        spooler_refused(status, OpenCause::NoSuchQueue);
    return status;
}

SpoolerConnection::~SpoolerConnection()
{
    const CupsLibrary& cups = cups_library();
    if (http_)
        cups.httpClose(http_);
}

ErrorCode SpoolerConnection::last_failure() const
{
    const CupsLibrary& cups = cups_library();
    if (answer_.timed_out)
        return ErrorCode::DeviceTimeout;
    return print_queue_error_for(cups.cupsLastError());
}

cups_dest_t* SpoolerConnection::find_queue(const std::string& queue) const
{
    const CupsLibrary& cups = cups_library();
    const auto slash = queue.find('/');
    const std::string name = queue.substr(0, slash);
    const std::string instance = slash == std::string::npos ? std::string() : queue.substr(slash + 1);
    // Where the spooler does not answer or has no such queue, libcups
    // would look further on a connection of its own, with its own
    // minute-long waits and a reconnect, and on the local network: so the
    // queue is first asked about on this connection, within its limit, and
    // libcups is asked only once the spooler has answered and, for a named
    // queue, said it has it.
    const SpoolerStatus asked = expect_answer(name);
    cups_dest_t* dest = within_answer_limit(answer_, http_, [&] {
        return cups.cupsGetNamedDest(http_, name.empty() ? nullptr : name.c_str(),
                                     instance.empty() ? nullptr : instance.c_str());
    });
    if (!dest) {
        // Without a default of the user's own, the spooler's answer to the
        // default lookup is why there is none: libcups says only "not
        // found", also where the spooler refused to name it.
        if (timed_out())
            open_failed(ErrorCode::DeviceTimeout, OpenCause::NoAnswer);
        if (name.empty() && asked.status > IPP_STATUS_OK_EVENTS_COMPLETE)
            spooler_refused(asked, OpenCause::NoDefaultQueue);
        spooler_refused(last_status(), name.empty() ? OpenCause::NoDefaultQueue : OpenCause::NoSuchQueue);
    }
    return dest;
}

QueueAddress queue_address(const std::string& name)
{
    const CupsLibrary& cups = cups_library();
    char uri[HTTP_MAX_URI];
    if (cups.httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", cups.ippPort(),
                              "/printers/%s", name.c_str()) < HTTP_URI_STATUS_OK)
        port_failed(ErrorCode::DeviceUnavailable);
    QueueAddress address{uri, {}};
    // The resource is the address's own path, encoded as it is there.
    constexpr std::string_view kScheme = "ipp://";
    address.resource = address.uri.substr(address.uri.find('/', kScheme.size()));
    return address;
}

}  // namespace qv
