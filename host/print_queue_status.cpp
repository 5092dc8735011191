#include "host/print_queue_status.h"

#include <cups/cups.h>
#include <signal.h>

#include <array>
#include <chrono>
#include <ctime>

#include "port/device_errors.h"
#include "base/fatal_error.h"

namespace qv {

namespace {

// Exactly these, and so never device-uri, which may hold a user name and
// a password.
constexpr std::array<const char*, 7> kRequested{
    "printer-name",          "printer-make-and-model", "printer-state", "printer-state-message",
    "printer-state-reasons", "printer-is-accepting-jobs", "queued-job-count",
};

const char* no_password(const char*, http_t*, const char*, const char*, void*) { return nullptr; }

int give_up(http_t*, void* timed_out)
{
    *static_cast<bool*>(timed_out) = true;
    return 0;
}

// SIGPIPE held off while libcups talks (it writes with plain send(2)); one
// raised meanwhile is taken back.
class PipeSignalHeld {
public:
    PipeSignalHeld()
    {
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        ::pthread_sigmask(SIG_BLOCK, &pipe_, &saved_);
    }
    ~PipeSignalHeld()
    {
        const timespec now{0, 0};
        if (!sigismember(&saved_, SIGPIPE))
            while (::sigtimedwait(&pipe_, nullptr, &now) == SIGPIPE) {
            }
        ::pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
    }
    PipeSignalHeld(const PipeSignalHeld&) = delete;
    PipeSignalHeld& operator=(const PipeSignalHeld&) = delete;

private:
    sigset_t pipe_{};
    sigset_t saved_{};
};

struct Connection {
    http_t* http = nullptr;
    bool timed_out = false;
    ~Connection()
    {
        if (http)
            ::httpClose(http);
    }
    [[noreturn]] void fail() const
    {
        port_failed(timed_out ? ErrorCode::DeviceTimeout : print_queue_error_for(::cupsLastError()));
    }
};

void connect(Connection& connection, const NetworkLimits& limits)
{
    const std::string server = ::cupsServer();
    const int port = ::ippPort();
    const std::string service = std::to_string(port);
    http_addrlist_t* addresses = nullptr;
    if (server.starts_with('/')) {
        addresses = ::httpAddrGetList(server.c_str(), AF_UNSPEC, service.c_str());
    } else {
        const auto found = run_within<http_addrlist_t*>(
            limits.lookup,
            [server, service] { return ::httpAddrGetList(server.c_str(), AF_UNSPEC, service.c_str()); },
            [](http_addrlist_t*& late) { ::httpAddrFreeList(late); });
        if (!found)
            port_failed(ErrorCode::DeviceTimeout);
        addresses = *found;
    }
    if (!addresses)
        port_failed(ErrorCode::DeviceUnavailable);
    const auto start = std::chrono::steady_clock::now();
    connection.http = ::httpConnect2(server.c_str(), port, addresses, AF_UNSPEC, ::cupsEncryption(), 1,
                                     static_cast<int>(limits.connect.count()), nullptr);
    ::httpAddrFreeList(addresses);
    if (!connection.http)
        port_failed(std::chrono::steady_clock::now() - start >= limits.connect ? ErrorCode::DeviceTimeout
                                                                                : ErrorCode::DeviceUnavailable);
    ::httpSetTimeout(connection.http, static_cast<double>(limits.transfer.count()) / 1000.0, give_up,
                     &connection.timed_out);
}

std::string text_of(ipp_t* response, const char* name)
{
    ipp_attribute_t* attribute = ::ippFindAttribute(response, name, IPP_TAG_ZERO);
    const char* text = attribute ? ::ippGetString(attribute, 0, nullptr) : nullptr;
    return text ? std::string(text) : std::string();
}

}  // namespace

QueueStatus print_queue_status(const std::string& queue, NetworkLimits limits)
{
    const PipeSignalHeld pipe_signal;
    ::cupsSetPasswordCB2(no_password, nullptr);
    Connection connection;
    connect(connection, limits);

    const auto slash = queue.find('/');
    const std::string name = queue.substr(0, slash);
    const std::string instance = slash == std::string::npos ? std::string() : queue.substr(slash + 1);
    cups_dest_t* dest = ::cupsGetNamedDest(connection.http, name.empty() ? nullptr : name.c_str(),
                                           instance.empty() ? nullptr : instance.c_str());
    if (!dest)
        connection.fail();
    const std::string queue_name = dest->name;
    ::cupsFreeDests(1, dest);

    char uri[HTTP_MAX_URI];
    ::httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ::ippPort(),
                       "/printers/%s", queue_name.c_str());
    ipp_t* request = ::ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ::ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ::ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, ::cupsUser());
    ::ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                    static_cast<int>(kRequested.size()), nullptr, kRequested.data());
    ipp_t* response = ::cupsDoRequest(connection.http, request, ("/printers/" + queue_name).c_str());
    if (!response || connection.timed_out || ::cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE) {
        ::ippDelete(response);
        connection.fail();
    }

    QueueStatus status;
    status.queue = text_of(response, "printer-name");
    if (status.queue.empty())
        status.queue = queue_name;
    status.make_and_model = text_of(response, "printer-make-and-model");
    status.state_message = text_of(response, "printer-state-message");
    if (ipp_attribute_t* state = ::ippFindAttribute(response, "printer-state", IPP_TAG_ENUM))
        status.state = ::ippGetInteger(state, 0);
    if (ipp_attribute_t* reasons = ::ippFindAttribute(response, "printer-state-reasons", IPP_TAG_KEYWORD)) {
        const int count = std::min<int>(::ippGetCount(reasons), static_cast<int>(kMaxStateReasons));
        for (int i = 0; i < count; ++i)
            if (const char* reason = ::ippGetString(reasons, i, nullptr))
                status.state_reasons.emplace_back(reason);
    }
    if (ipp_attribute_t* accepting = ::ippFindAttribute(response, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN))
        status.accepting_jobs = ::ippGetBoolean(accepting, 0) != 0;
    if (ipp_attribute_t* queued = ::ippFindAttribute(response, "queued-job-count", IPP_TAG_INTEGER))
        status.queued_jobs = ::ippGetInteger(queued, 0);
    ::ippDelete(response);
    return status;
}

}  // namespace qv
