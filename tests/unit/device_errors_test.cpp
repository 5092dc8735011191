#include "port/device_errors.h"

#include <cups/ipp.h>
#include <netdb.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

namespace qv {
namespace {

constexpr std::uint8_t kReady = kLpStatusSelected | kLpStatusNoError;  // 0x18
constexpr std::uint8_t kOffLine = kLpStatusNoError;                    // 0x08
constexpr std::uint8_t kFault = kLpStatusSelected;                     // 0x10
constexpr std::uint8_t kPaperOut = 0x38;                               // 0x20 with the rest fine

struct StatusCase {
    std::uint8_t status;
    std::optional<ErrorCode> condition;
    ErrorCode at_deadline;  // when the printer has taken nothing for too long
};

// Every combination of paper out (0x20), on-line (0x10) and no fault (0x08);
// busy (0x80) and acknowledge (0x40) mean nothing here.
const std::vector<StatusCase> kStatusCases{
    {0x18, std::nullopt, ErrorCode::DeviceTimeout},
    {0xD8, std::nullopt, ErrorCode::DeviceTimeout},
    {0x08, ErrorCode::DeviceTimeout, ErrorCode::DeviceTimeout},
    {0x88, ErrorCode::DeviceTimeout, ErrorCode::DeviceTimeout},
    {0x10, ErrorCode::DeviceFault, ErrorCode::DeviceFault},
    {0x00, ErrorCode::DeviceFault, ErrorCode::DeviceFault},
    {0xC7, ErrorCode::DeviceFault, ErrorCode::DeviceFault},
    {0x20, ErrorCode::OutOfPaper, ErrorCode::OutOfPaper},
    {0x28, ErrorCode::OutOfPaper, ErrorCode::OutOfPaper},
    {0x30, ErrorCode::OutOfPaper, ErrorCode::OutOfPaper},
    {0x38, ErrorCode::OutOfPaper, ErrorCode::OutOfPaper},
    {0xFF, ErrorCode::OutOfPaper, ErrorCode::OutOfPaper},
};

TEST(PrinterStatus, EveryCombinationOfTheConditionBits)
{
    for (const StatusCase& row : kStatusCases)
        EXPECT_EQ(printer_status_condition(row.status), row.condition)
            << "status 0x" << std::hex << int(row.status);
}

struct WriteCase {
    int errno_value;
    ErrorCode code;
};

// The errno alone decides; what the printer says does not change it.
const std::vector<WriteCase> kWriteCases{
    {ENOSPC, ErrorCode::OutOfPaper},
    {ETIMEDOUT, ErrorCode::DeviceTimeout},
    {ENXIO, ErrorCode::DeviceUnavailable},
    {ENODEV, ErrorCode::DeviceUnavailable},
    {EROFS, ErrorCode::PermissionDenied},
    {EACCES, ErrorCode::PermissionDenied},
    {EPERM, ErrorCode::PermissionDenied},
    {EBADF, ErrorCode::DeviceUnavailable},
    {EINVAL, ErrorCode::DeviceUnavailable},
    {EPIPE, ErrorCode::DeviceUnavailable},
    // Any other errno is some other device error.
    {EMSGSIZE, ErrorCode::DeviceIoError},
    {EPROTO, ErrorCode::DeviceIoError},
    {0, ErrorCode::DeviceIoError},
};

TEST(WriteError, EachErrnoHasItsFailureWhateverThePrinterSays)
{
    const std::vector<std::optional<std::uint8_t>> statuses{std::nullopt, kReady, kOffLine, kFault,
                                                            kPaperOut};
    for (const WriteCase& row : kWriteCases) {
        for (const auto& status : statuses) {
            EXPECT_EQ(write_error_for(row.errno_value, status), row.code)
                << std::strerror(row.errno_value) << ", status " << (status ? int(*status) : -1);
        }
        EXPECT_FALSE(is_retryable_write_error(row.errno_value)) << std::strerror(row.errno_value);
    }
}

TEST(WriteError, EioAsksThePrinterWhy)
{
    EXPECT_EQ(write_error_for(EIO, std::nullopt), ErrorCode::DeviceIoError);
    for (const StatusCase& row : kStatusCases)
        EXPECT_EQ(write_error_for(EIO, row.status), row.condition.value_or(ErrorCode::DeviceIoError))
            << "status 0x" << std::hex << int(row.status);
    EXPECT_FALSE(is_retryable_write_error(EIO));
}

TEST(WriteError, OnlyABusyDeviceOrASignalIsTriedAgain)
{
    EXPECT_TRUE(is_retryable_write_error(EAGAIN));
    EXPECT_TRUE(is_retryable_write_error(EWOULDBLOCK));
    EXPECT_TRUE(is_retryable_write_error(EINTR));
}

TEST(OpenError, EveryRefusedOpenIsDeviceUnavailable)
{
    for (int errno_value : {ENOENT, ENOTDIR, EACCES, EPERM, EBUSY, ENXIO, ENODEV, EISDIR, EROFS, 0})
        EXPECT_EQ(open_error_for(errno_value), ErrorCode::DeviceUnavailable)
            << std::strerror(errno_value);
}

TEST(TimeoutError, NotReadyUnlessThePrinterNamesPaperOrAFault)
{
    EXPECT_EQ(timeout_error_for(std::nullopt), ErrorCode::DeviceTimeout);
    for (const StatusCase& row : kStatusCases)
        EXPECT_EQ(timeout_error_for(row.status), row.at_deadline) << "status 0x" << std::hex << int(row.status);
}

struct ConditionCase {
    int condition;
    ErrorCode code;
};

TEST(NetworkError, RefusedConnectsSendsAndReceives)
{
    const ConditionCase cases[] = {
        {ECONNREFUSED, ErrorCode::DeviceUnavailable},
        {EHOSTUNREACH, ErrorCode::DeviceUnavailable},
        {ENETUNREACH, ErrorCode::DeviceUnavailable},
        {EHOSTDOWN, ErrorCode::DeviceUnavailable},
        {ENETDOWN, ErrorCode::DeviceUnavailable},
        {EADDRNOTAVAIL, ErrorCode::DeviceUnavailable},
        {EAFNOSUPPORT, ErrorCode::DeviceUnavailable},
        {ETIMEDOUT, ErrorCode::DeviceTimeout},
        {EACCES, ErrorCode::PermissionDenied},
        {EPERM, ErrorCode::PermissionDenied},
        // A connection that breaks off, and anything not named above.
        {EPIPE, ErrorCode::DeviceIoError},
        {ECONNRESET, ErrorCode::DeviceIoError},
        {EMFILE, ErrorCode::DeviceIoError},
        {ENOBUFS, ErrorCode::DeviceIoError},
    };
    for (const ConditionCase& c : cases)
        EXPECT_EQ(network_error_for(c.condition), c.code) << std::strerror(c.condition);
}

TEST(LookupError, NameLookupAnswersAndTheSystemErrorBehindThem)
{
    const ConditionCase cases[] = {
        {EAI_NONAME, ErrorCode::DeviceUnavailable},
        {EAI_NODATA, ErrorCode::DeviceUnavailable},
        {EAI_ADDRFAMILY, ErrorCode::DeviceUnavailable},
        {EAI_FAMILY, ErrorCode::DeviceUnavailable},
        {EAI_SERVICE, ErrorCode::DeviceUnavailable},
        {EAI_AGAIN, ErrorCode::DeviceTimeout},
        {EAI_FAIL, ErrorCode::DeviceIoError},
        {EAI_MEMORY, ErrorCode::DeviceIoError},
    };
    for (const ConditionCase& c : cases)
        EXPECT_EQ(lookup_error_for(c.condition), c.code) << gai_strerror(c.condition);
    EXPECT_EQ(lookup_error_for(EAI_SYSTEM, ECONNREFUSED), ErrorCode::DeviceUnavailable);
    EXPECT_EQ(lookup_error_for(EAI_SYSTEM, ETIMEDOUT), ErrorCode::DeviceTimeout);
    EXPECT_EQ(lookup_error_for(EAI_SYSTEM, EMFILE), ErrorCode::DeviceIoError);
}

TEST(PrintQueueError, SpoolerAnswersByLibcupsOwnNames)
{
    const ConditionCase cases[] = {
        // No such queue.
        {IPP_STATUS_ERROR_NOT_FOUND, ErrorCode::DeviceUnavailable},
        {IPP_STATUS_ERROR_GONE, ErrorCode::DeviceUnavailable},
        // Not allowed, and never asked for a password.
        {IPP_STATUS_ERROR_FORBIDDEN, ErrorCode::PermissionDenied},
        {IPP_STATUS_ERROR_NOT_AUTHORIZED, ErrorCode::PermissionDenied},
        {IPP_STATUS_ERROR_NOT_AUTHENTICATED, ErrorCode::PermissionDenied},
        {IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED, ErrorCode::PermissionDenied},
        {IPP_STATUS_ERROR_CUPS_ACCOUNT_AUTHORIZATION_FAILED, ErrorCode::PermissionDenied},
        {IPP_STATUS_ERROR_CUPS_ACCOUNT_LIMIT_REACHED, ErrorCode::PermissionDenied},
        // A queue that takes no jobs, or a spooler that does not answer.
        {IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS, ErrorCode::DeviceTimeout},
        {IPP_STATUS_ERROR_SERVICE_UNAVAILABLE, ErrorCode::DeviceTimeout},
        {IPP_STATUS_ERROR_TIMEOUT, ErrorCode::DeviceTimeout},
        {IPP_STATUS_ERROR_BUSY, ErrorCode::DeviceTimeout},
        {IPP_STATUS_ERROR_TEMPORARY, ErrorCode::DeviceTimeout},
        // Anything else.
        {IPP_STATUS_ERROR_INTERNAL, ErrorCode::DeviceIoError},
        {IPP_STATUS_ERROR_BAD_REQUEST, ErrorCode::DeviceIoError},
        {IPP_STATUS_ERROR_DOCUMENT_FORMAT_NOT_SUPPORTED, ErrorCode::DeviceIoError},
        {IPP_STATUS_ERROR_REQUEST_ENTITY, ErrorCode::DeviceIoError},
        {IPP_STATUS_ERROR_CUPS_ACCOUNT_INFO_NEEDED, ErrorCode::DeviceIoError},
    };
    for (const ConditionCase& c : cases)
        EXPECT_EQ(print_queue_error_for(c.condition), c.code) << ippErrorString(static_cast<ipp_status_t>(c.condition));
}

}  // namespace
}  // namespace qv
