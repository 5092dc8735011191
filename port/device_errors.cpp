#include "port/device_errors.h"

#include <netdb.h>

#include <array>
#include <cerrno>

#include "port/condition_table.h"

namespace qv {

namespace {

// What a refused write means. The drivers in mind are Linux's lp and usblp;
// a terminal or a character device such as /dev/full may stand in for them.
enum class WriteMeaning {
    Retry,        // nothing is wrong yet: try the byte again
    AskPrinter,   // the driver only says it failed: the status byte says why
    Fails,        // the errno alone names the failure
};

struct WriteError {
    WriteMeaning meaning;
    ErrorCode code;  // for Fails, and for AskPrinter when the printer names nothing
};

// Every errno a write can end with, named once. EAGAIN and EWOULDBLOCK are
// the same number on Linux; both rows stay for hosts where they are not.
constexpr std::array<ConditionRow<WriteError>, 14> kWriteErrors{{
    {EAGAIN, {WriteMeaning::Retry, ErrorCode::DeviceTimeout}},
    {EWOULDBLOCK, {WriteMeaning::Retry, ErrorCode::DeviceTimeout}},
    {EINTR, {WriteMeaning::Retry, ErrorCode::DeviceTimeout}},
    // Both drivers give paper out as ENOSPC; /dev/full gives it for every write.
    {ENOSPC, {WriteMeaning::Fails, ErrorCode::OutOfPaper}},
    {EIO, {WriteMeaning::AskPrinter, ErrorCode::DeviceIoError}},
    {ETIMEDOUT, {WriteMeaning::Fails, ErrorCode::DeviceTimeout}},
    // The printer was unplugged, or the unit has no hardware behind it.
    {ENXIO, {WriteMeaning::Fails, ErrorCode::DeviceUnavailable}},
    {ENODEV, {WriteMeaning::Fails, ErrorCode::DeviceUnavailable}},
    {EROFS, {WriteMeaning::Fails, ErrorCode::PermissionDenied}},
    {EACCES, {WriteMeaning::Fails, ErrorCode::PermissionDenied}},
    {EPERM, {WriteMeaning::Fails, ErrorCode::PermissionDenied}},
    // Refused without any device condition.
    {EBADF, {WriteMeaning::Fails, ErrorCode::DeviceUnavailable}},
    {EINVAL, {WriteMeaning::Fails, ErrorCode::DeviceUnavailable}},
    {EPIPE, {WriteMeaning::Fails, ErrorCode::DeviceUnavailable}},
}};

constexpr WriteError kOtherWriteError{WriteMeaning::Fails, ErrorCode::DeviceIoError};

WriteError write_error(int errno_value) { return meaning_of(kWriteErrors, errno_value, kOtherWriteError); }

using CodeRow = ConditionRow<ErrorCode>;

// Every errno a connection can end with that means more than "something
// went wrong": the printer cannot be reached, does not answer, or we may
// not talk to it. A connection that breaks off once it was made (EPIPE,
// ECONNRESET) falls to "Device I/O error": the printer was there and failed.
constexpr std::array kNetworkErrors{
    CodeRow{ECONNREFUSED, ErrorCode::DeviceUnavailable},
    CodeRow{EHOSTUNREACH, ErrorCode::DeviceUnavailable},
    CodeRow{ENETUNREACH, ErrorCode::DeviceUnavailable},
    CodeRow{EHOSTDOWN, ErrorCode::DeviceUnavailable},
    CodeRow{ENETDOWN, ErrorCode::DeviceUnavailable},
    CodeRow{EADDRNOTAVAIL, ErrorCode::DeviceUnavailable},
    CodeRow{EAFNOSUPPORT, ErrorCode::DeviceUnavailable},
    CodeRow{ETIMEDOUT, ErrorCode::DeviceTimeout},
    // A firewall rule or a policy that forbids the connection.
    CodeRow{EACCES, ErrorCode::PermissionDenied},
    CodeRow{EPERM, ErrorCode::PermissionDenied},
};

// getaddrinfo's answers. EAI_AGAIN is a name server that did not answer.
constexpr std::array kLookupErrors{
    CodeRow{EAI_NONAME, ErrorCode::DeviceUnavailable},
    CodeRow{EAI_NODATA, ErrorCode::DeviceUnavailable},
    CodeRow{EAI_ADDRFAMILY, ErrorCode::DeviceUnavailable},
    CodeRow{EAI_FAMILY, ErrorCode::DeviceUnavailable},
    CodeRow{EAI_SERVICE, ErrorCode::DeviceUnavailable},
    CodeRow{EAI_AGAIN, ErrorCode::DeviceTimeout},
};

// Every IPP status that means more than "the job failed": no such queue,
// not allowed, or a queue or spooler that is not ready. The numbers are the
// protocol's; those from 0x0480 and 0x1000 up are CUPS's own.
constexpr std::array kPrintQueueErrors{
    CodeRow{0x0406, ErrorCode::DeviceUnavailable},  // client-error-not-found
    CodeRow{0x0407, ErrorCode::DeviceUnavailable},  // client-error-gone
    CodeRow{0x0401, ErrorCode::PermissionDenied},   // client-error-forbidden
    CodeRow{0x0402, ErrorCode::PermissionDenied},   // client-error-not-authenticated
    CodeRow{0x0403, ErrorCode::PermissionDenied},   // client-error-not-authorized
    CodeRow{0x1000, ErrorCode::PermissionDenied},   // cups-authentication-canceled
    CodeRow{0x049F, ErrorCode::PermissionDenied},   // cups-error-account-authorization-failed
    CodeRow{0x049E, ErrorCode::PermissionDenied},   // cups-error-account-limit-reached
    CodeRow{0x0405, ErrorCode::DeviceTimeout},      // client-error-timeout
    CodeRow{0x0502, ErrorCode::DeviceTimeout},      // server-error-service-unavailable
    CodeRow{0x0506, ErrorCode::DeviceTimeout},      // server-error-not-accepting-jobs
    CodeRow{0x0507, ErrorCode::DeviceTimeout},      // server-error-busy
    CodeRow{0x0505, ErrorCode::DeviceTimeout},      // server-error-temporary-error
};

// The code for a condition in a table; anything not named there is some
// other device error.
template <std::size_t N>
ErrorCode code_for(const std::array<CodeRow, N>& table, int condition)
{
    return meaning_of(table, condition, ErrorCode::DeviceIoError);
}

}  // namespace

std::optional<ErrorCode> printer_status_condition(std::uint8_t status)
{
    // A printer out of paper usually signals a fault and goes off-line as
    // well; the paper is what the user has to see to.
    if (status & kLpStatusPaperOut)
        return ErrorCode::OutOfPaper;
    if (!(status & kLpStatusNoError))
        return ErrorCode::DeviceFault;
    if (!(status & kLpStatusSelected))
        return ErrorCode::DeviceTimeout;
    return std::nullopt;
}

ErrorCode write_error_for(int errno_value, std::optional<std::uint8_t> status)
{
    const WriteError error = write_error(errno_value);
    if (error.meaning == WriteMeaning::AskPrinter && status)
        if (const auto condition = printer_status_condition(*status))
            return *condition;
    return error.code;
}

ErrorCode open_error_for(int /*errno_value*/)
{
    // Busy, missing, refused or not a printer: the user can do nothing
    // different about any of them, so an open that fails has one result.
    return ErrorCode::DeviceUnavailable;
}

bool is_retryable_write_error(int errno_value)
{
    return write_error(errno_value).meaning == WriteMeaning::Retry;
}

ErrorCode timeout_error_for(std::optional<std::uint8_t> status)
{
    if (status) {
        const auto condition = printer_status_condition(*status);
        if (condition == ErrorCode::OutOfPaper || condition == ErrorCode::DeviceFault)
            return *condition;
    }
    return ErrorCode::DeviceTimeout;
}

ErrorCode network_error_for(int errno_value) { return code_for(kNetworkErrors, errno_value); }

ErrorCode lookup_error_for(int lookup_error, int errno_value)
{
    if (lookup_error == EAI_SYSTEM)
        return network_error_for(errno_value);
    return code_for(kLookupErrors, lookup_error);
}

ErrorCode print_queue_error_for(int ipp_status) { return code_for(kPrintQueueErrors, ipp_status); }

}  // namespace qv
