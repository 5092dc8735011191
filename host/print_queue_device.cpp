#include "host/print_queue_device.h"

#include <cups/cups.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "base/fatal_error.h"
#include "port/device_errors.h"

namespace qv {

namespace {

constexpr const char* kJobName = "quorvantelle";

// printer-state: idle 3, processing 4, stopped 5.
constexpr std::string_view kStoppedState = "5";

// libcups asks for a password through this. We never ask: a queue that
// wants one is refused, and no secret is typed, shown or kept.
const char* no_password(const char*, http_t*, const char*, const char*, void*) { return nullptr; }

// Called by libcups when the spooler has not answered within the limit;
// 0 ends the wait.
int give_up(http_t*, void* timed_out)
{
    *static_cast<bool*>(timed_out) = true;
    return 0;
}

// libcups writes to the spooler with plain send(2), and SIGPIPE would end
// the program; while it talks, the signal is held off, and one raised
// meanwhile is taken back before it is let through.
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
        if (!sigismember(&saved_, SIGPIPE)) {
            const timespec now{0, 0};
            while (::sigtimedwait(&pipe_, nullptr, &now) == SIGPIPE) {
            }
        }
        ::pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
    }
    PipeSignalHeld(const PipeSignalHeld&) = delete;
    PipeSignalHeld& operator=(const PipeSignalHeld&) = delete;

private:
    sigset_t pipe_{};
    sigset_t saved_{};
};

struct FileDescriptor {
    int fd = -1;
    ~FileDescriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// The spooler's addresses, or "Device unavailable" when it has none. A
// spooler on a local socket has no name to look up; a name is looked up on
// a thread of its own, so that the lookup limit holds ("Device timeout").
http_addrlist_t* spooler_addresses(const std::string& server, const std::string& service,
                                   std::chrono::milliseconds limit)
{
    http_addrlist_t* addresses = nullptr;
    if (server.starts_with('/')) {
        addresses = ::httpAddrGetList(server.c_str(), AF_UNSPEC, service.c_str());
    } else {
        const auto found = run_within<http_addrlist_t*>(
            limit, [server, service] { return ::httpAddrGetList(server.c_str(), AF_UNSPEC, service.c_str()); },
            [](http_addrlist_t*& late) { ::httpAddrFreeList(late); });
        if (!found)
            port_failed(ErrorCode::DeviceTimeout);
        addresses = *found;
    }
    if (!addresses)
        port_failed(ErrorCode::DeviceUnavailable);
    return addresses;
}

}  // namespace

struct PrintQueueDevice::Spooler {
    http_t* http = nullptr;
    bool timed_out = false;

    ~Spooler()
    {
        if (http)
            ::httpClose(http);
    }

    // The failure for the answer libcups has just given up on or refused.
    ErrorCode last_failure() const
    {
        if (timed_out)
            return ErrorCode::DeviceTimeout;
        return print_queue_error_for(::cupsLastError());
    }
};

PrintQueueDevice::PrintQueueDevice(const std::string& queue, NetworkLimits limits, WaitClock& clock)
    : spooler_(std::make_unique<Spooler>()), limits_(limits), clock_(clock)
{
    const PipeSignalHeld pipe_signal;
    ::cupsSetPasswordCB2(no_password, nullptr);
    connect_to_spooler();
    queue_name_ = ready_queue(queue);
}

void PrintQueueDevice::connect_to_spooler()
{
    // The user's spooler: CUPS_SERVER, then client.conf, then the local one.
    const std::string server = ::cupsServer();
    const int port = ::ippPort();
    http_addrlist_t* addresses = spooler_addresses(server, std::to_string(port), limits_.lookup);

    const Deadline connect_deadline(clock_, limits_.connect);
    const auto connect_ms = static_cast<int>(limits_.connect.count());
    spooler_->http = ::httpConnect2(server.c_str(), port, addresses, AF_UNSPEC, ::cupsEncryption(), 1,
                                    connect_ms, nullptr);
    ::httpAddrFreeList(addresses);
    // libcups keeps no errno of a connection it could not make (its own
    // clean-up overwrites it), so the clock tells a spooler that did not
    // answer in time from one that is not there or refused.
    if (!spooler_->http && connect_deadline.passed())
        port_failed(ErrorCode::DeviceTimeout);
    if (!spooler_->http)
        port_failed(ErrorCode::DeviceUnavailable);
    const double answer_seconds = static_cast<double>(limits_.transfer.count()) / 1000.0;
    ::httpSetTimeout(spooler_->http, answer_seconds, give_up, &spooler_->timed_out);
}

std::string PrintQueueDevice::ready_queue(const std::string& queue)
{
    std::string name = queue;
    std::string instance;
    if (const auto slash = queue.find('/'); slash != std::string::npos) {
        name = queue.substr(0, slash);
        instance = queue.substr(slash + 1);
    }
    cups_dest_t* dest = ::cupsGetNamedDest(spooler_->http, name.empty() ? nullptr : name.c_str(),
                                           instance.empty() ? nullptr : instance.c_str());
    if (!dest)
        port_failed(spooler_->last_failure());
    std::string found = dest->name;
    const char* state = ::cupsGetOption("printer-state", dest->num_options, dest->options);
    const char* accepting = ::cupsGetOption("printer-is-accepting-jobs", dest->num_options, dest->options);
    const bool ready = !(state && state == kStoppedState) && !(accepting && std::strcmp(accepting, "false") == 0);
    ::cupsFreeDests(1, dest);
    // A job sent now would wait in the queue for as long as it is stopped.
    if (!ready)
        port_failed(ErrorCode::DeviceTimeout);
    return found;
}

PrintQueueDevice::~PrintQueueDevice() { close(); }

void PrintQueueDevice::close() noexcept
{
    const PipeSignalHeld pipe_signal;
    spooler_.reset();
    job_bytes_.clear();
}

void PrintQueueDevice::fail(ErrorCode code)
{
    close();
    port_failed(code);
}

void PrintQueueDevice::write_byte(std::uint8_t byte)
{
    if (!spooler_)
        port_failed(ErrorCode::DeviceUnavailable);
    job_bytes_.push_back(static_cast<char>(byte));
}

void PrintQueueDevice::finish()
{
    if (!spooler_)
        return;
    const PipeSignalHeld pipe_signal;

    // The job's document, as a file that libcups can send with its length.
    FileDescriptor document{::memfd_create("quorvantelle-job", MFD_CLOEXEC)};
    if (document.fd < 0)
        fail(ErrorCode::DeviceIoError);
    for (std::size_t written = 0; written < job_bytes_.size();) {
        const ssize_t put = ::write(document.fd, job_bytes_.data() + written, job_bytes_.size() - written);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            fail(ErrorCode::DeviceIoError);
        written += static_cast<std::size_t>(put);
    }
    if (::lseek(document.fd, 0, SEEK_SET) != 0)
        fail(ErrorCode::DeviceIoError);

    char uri[HTTP_MAX_URI];
    ::httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ::ippPort(),
                       "/printers/%s", queue_name_.c_str());
    const std::string resource = "/printers/" + queue_name_;

    ipp_t* request = ::ippNewRequest(IPP_OP_PRINT_JOB);
    ::ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ::ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, ::cupsUser());
    ::ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, kJobName);
    ::ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr, CUPS_FORMAT_RAW);
    // The queue's own options are left out on purpose: copies=2 from the
    // user's lpoptions would send every command twice.
    // One Print-Job request carries the whole document: the spooler makes
    // the job only once all of it has arrived, so a connection that breaks
    // or runs out of time on the way leaves no job at all, and there is no
    // half-made job to cancel. A job whose answer alone is lost is whole
    // and prints.
    ipp_t* response = ::cupsDoIORequest(spooler_->http, request, resource.c_str(), document.fd, -1);
    const ipp_status_t status = ::cupsLastError();
    ::ippDelete(response);
    if (spooler_->timed_out || status > IPP_STATUS_OK_EVENTS_COMPLETE)
        fail(spooler_->last_failure());
    close();
}

}  // namespace qv
