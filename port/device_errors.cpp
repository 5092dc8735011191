#include "port/device_errors.h"

#include <array>
#include <cerrno>

namespace qv {

namespace {

// What a refused write means. The drivers in mind are Linux's lp and usblp;
// a terminal or a character device such as /dev/full may stand in for them.
enum class WriteMeaning {
    Retry,        // nothing is wrong yet: try the byte again
    AskPrinter,   // the driver only says it failed: the status byte says why
    Fails,        // the errno alone names the failure
};

struct WriteErrorRow {
    int errno_value;
    WriteMeaning meaning;
    ErrorCode code;  // for Fails, and for AskPrinter when the printer names nothing
};

// Every errno a write can end with, named once. EAGAIN and EWOULDBLOCK are
// the same number on Linux; both rows stay for hosts where they are not.
constexpr std::array<WriteErrorRow, 14> kWriteErrors{{
    {EAGAIN, WriteMeaning::Retry, ErrorCode::DeviceTimeout},
    {EWOULDBLOCK, WriteMeaning::Retry, ErrorCode::DeviceTimeout},
    {EINTR, WriteMeaning::Retry, ErrorCode::DeviceTimeout},
    // Both drivers give paper out as ENOSPC; /dev/full gives it for every write.
    {ENOSPC, WriteMeaning::Fails, ErrorCode::OutOfPaper},
    {EIO, WriteMeaning::AskPrinter, ErrorCode::DeviceIoError},
    {ETIMEDOUT, WriteMeaning::Fails, ErrorCode::DeviceTimeout},
    // The printer was unplugged, or the unit has no hardware behind it.
    {ENXIO, WriteMeaning::Fails, ErrorCode::DeviceUnavailable},
    {ENODEV, WriteMeaning::Fails, ErrorCode::DeviceUnavailable},
    {EROFS, WriteMeaning::Fails, ErrorCode::PermissionDenied},
    {EACCES, WriteMeaning::Fails, ErrorCode::PermissionDenied},
    {EPERM, WriteMeaning::Fails, ErrorCode::PermissionDenied},
    // Refused without any device condition.
    {EBADF, WriteMeaning::Fails, ErrorCode::DeviceUnavailable},
    {EINVAL, WriteMeaning::Fails, ErrorCode::DeviceUnavailable},
    {EPIPE, WriteMeaning::Fails, ErrorCode::DeviceUnavailable},
}};

constexpr WriteErrorRow kOtherWriteError{0, WriteMeaning::Fails, ErrorCode::DeviceIoError};

const WriteErrorRow& write_error_row(int errno_value)
{
    for (const WriteErrorRow& row : kWriteErrors)
        if (row.errno_value == errno_value)
            return row;
    return kOtherWriteError;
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
    const WriteErrorRow& row = write_error_row(errno_value);
    if (row.meaning == WriteMeaning::AskPrinter && status)
        if (const auto condition = printer_status_condition(*status))
            return *condition;
    return row.code;
}

ErrorCode open_error_for(int /*errno_value*/)
{
    // Busy, missing, refused or not a printer: the user can do nothing
    // different about any of them, so an open that fails has one result.
    return ErrorCode::DeviceUnavailable;
}

bool is_retryable_write_error(int errno_value)
{
    return write_error_row(errno_value).meaning == WriteMeaning::Retry;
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

}  // namespace qv
