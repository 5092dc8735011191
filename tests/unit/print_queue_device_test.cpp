// What the spooler's answers mean. The scheduler itself is tested from
// outside, against a real one (print_queue_e2e_test).

#include "host/print_queue_device.h"

#include <cups/ipp.h>

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(PrintQueueDevice, SpoolerAnswersMapOntoTheErrorTable)
{
    struct Case {
        ipp_status_t status;
        ErrorCode code;
    };
    const Case cases[] = {
        // No such queue.
        {IPP_STATUS_ERROR_NOT_FOUND, ErrorCode::DeviceUnavailable},
        {IPP_STATUS_ERROR_GONE, ErrorCode::DeviceUnavailable},
        // Not allowed, and never asked for a password.
        {IPP_STATUS_ERROR_FORBIDDEN, ErrorCode::PermissionDenied},
        {IPP_STATUS_ERROR_NOT_AUTHORIZED, ErrorCode::PermissionDenied},
        {IPP_STATUS_ERROR_NOT_AUTHENTICATED, ErrorCode::PermissionDenied},
        {IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED, ErrorCode::PermissionDenied},
        // A queue that takes no jobs, or a spooler that does not answer.
        {IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS, ErrorCode::DeviceTimeout},
        {IPP_STATUS_ERROR_SERVICE_UNAVAILABLE, ErrorCode::DeviceTimeout},
        {IPP_STATUS_ERROR_TIMEOUT, ErrorCode::DeviceTimeout},
        {IPP_STATUS_ERROR_BUSY, ErrorCode::DeviceTimeout},
        // Anything else.
        {IPP_STATUS_ERROR_INTERNAL, ErrorCode::DeviceIoError},
        {IPP_STATUS_ERROR_BAD_REQUEST, ErrorCode::DeviceIoError},
        {IPP_STATUS_ERROR_DOCUMENT_FORMAT_NOT_SUPPORTED, ErrorCode::DeviceIoError},
        {IPP_STATUS_ERROR_REQUEST_ENTITY, ErrorCode::DeviceIoError},
    };
    for (const Case& c : cases)
        EXPECT_EQ(print_queue_error_for(c.status), c.code) << ippErrorString(c.status);
}

}  // namespace
}  // namespace qv
