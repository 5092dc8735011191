#include "port/open_failure.h"

#include <array>
#include <cerrno>
#include <cstring>

#include "port/condition_table.h"
#include "port/device_errors.h"

namespace qv {

namespace {

using CauseRow = ConditionRow<OpenCause>;

// What an errno of an open, a lock or a connect tells the user to see to;
// anything not named is the device's or the network's own refusal.
constexpr std::array kOpenCauses{
    CauseRow{ENOENT, OpenCause::NoSuchDevice},
    CauseRow{ENOTDIR, OpenCause::NoSuchDevice},
    CauseRow{EACCES, OpenCause::NoAccess},
    CauseRow{EPERM, OpenCause::NoAccess},
    CauseRow{EROFS, OpenCause::NoAccess},
    CauseRow{EBUSY, OpenCause::InUse},
    CauseRow{EWOULDBLOCK, OpenCause::InUse},
    CauseRow{ENOTTY, OpenCause::NotASerialLine},
    CauseRow{ENXIO, OpenCause::NoPrinterBehind},
    CauseRow{ENODEV, OpenCause::NoPrinterBehind},
    CauseRow{ECONNREFUSED, OpenCause::Refused},
    CauseRow{EHOSTUNREACH, OpenCause::Unreachable},
    CauseRow{ENETUNREACH, OpenCause::Unreachable},
    CauseRow{EHOSTDOWN, OpenCause::Unreachable},
    CauseRow{ENETDOWN, OpenCause::Unreachable},
    CauseRow{EADDRNOTAVAIL, OpenCause::Unreachable},
    CauseRow{ETIMEDOUT, OpenCause::NoAnswer},
};

std::string system_words(int errno_value) { return errno_value == 0 ? std::string() : std::strerror(errno_value); }

}  // namespace

OpenCause open_cause_for(int errno_value)
{
    return meaning_of(kOpenCauses, errno_value, OpenCause::DeviceRefused);
}

void device_open_failed(int errno_value)
{
    open_failed(open_error_for(errno_value), open_cause_for(errno_value), system_words(errno_value));
}

void connection_failed(int errno_value)
{
    open_failed(network_error_for(errno_value), open_cause_for(errno_value), system_words(errno_value));
}

}  // namespace qv
