#include "host/printer_device.h"

#include <fcntl.h>
#include <linux/lp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

#include "port/device_errors.h"
#include "port/fatal_error.h"

namespace qv {

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// lp has no poll method, so poll answers "ready" at once however busy the
// printer is; there the wait falls back on sleeps that grow to this.
constexpr milliseconds kFirstBackoff{10};
constexpr milliseconds kLongestBackoff{100};

[[noreturn]] void unavailable(int errno_value)
{
    throw FatalError(open_error_for(errno_value), call_sites::send_command);
}

bool is_character_device(const struct stat& info) { return S_ISCHR(info.st_mode); }

// The wait for one byte: until the device has room, or the deadline.
class ByteWait {
public:
    ByteWait(int fd, const WaitClock& clock, milliseconds limit)
        : fd_(fd), clock_(clock), deadline_(clock.now() + limit)
    {
    }

    // Waits a while for room; false once the deadline has passed.
    bool wait()
    {
        const auto left = deadline_ - clock_.now();
        if (left <= steady_clock::duration::zero())
            return false;
        const auto left_ms = std::chrono::ceil<milliseconds>(left);
        if (poll_said_ready_) {
            clock_.sleep(std::min(backoff_, left_ms));
            backoff_ = std::min(backoff_ * 2, kLongestBackoff);
            return true;
        }
        pollfd entry{fd_, POLLOUT, 0};
        const int timeout = static_cast<int>(std::min<milliseconds::rep>(left_ms.count(), 60'000));
        // Once poll has said ready and the byte still did not go, this
        // device's poll does not wait (lp's), and sleeping takes its place.
        poll_said_ready_ = ::poll(&entry, 1, timeout) > 0;
        return true;
    }

private:
    int fd_;
    const WaitClock& clock_;
    steady_clock::time_point deadline_;
    milliseconds backoff_ = kFirstBackoff;
    bool poll_said_ready_ = false;
};

}  // namespace

WaitClock host_wait_clock()
{
    return {
        [] { return steady_clock::now(); },
        [](milliseconds pause) { std::this_thread::sleep_for(pause); },
    };
}

PrinterDevice::PrinterDevice(const std::string& path, milliseconds byte_limit, WaitClock clock)
    : byte_limit_(byte_limit), clock_(std::move(clock))
{
    // Look before opening: opening a FIFO or a regular file for writing is
    // already too much, and a missing path must stay missing.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        unavailable(errno);
    if (!is_character_device(info))
        unavailable(0);

    // No O_CREAT and no O_TRUNC, whatever the path turns out to be. Without
    // blocking, so that a printer that takes nothing cannot hang us.
    do
        fd_ = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0)
        unavailable(errno);

    // The path may have been replaced since it was looked at.
    if (::fstat(fd_, &info) != 0 || !is_character_device(info)) {
        const int error = errno;
        close();
        unavailable(error);
    }
}

PrinterDevice::~PrinterDevice() { close(); }

void PrinterDevice::close() noexcept
{
    if (fd_ >= 0) {
        // Linux releases the descriptor even when close reports an error.
        ::close(fd_);
        fd_ = -1;
    }
}

void PrinterDevice::write_byte(std::uint8_t byte)
{
    if (fd_ < 0)
        fail(EBADF);
    ByteWait wait(fd_, clock_, byte_limit_);
    for (;;) {
        const ssize_t written = ::write(fd_, &byte, 1);
        if (written == 1)
            return;
        const int error = written < 0 ? errno : EAGAIN;
        if (!is_retryable_write_error(error))
            fail(error);
        if (error == EINTR)
            continue;
        if (!wait.wait())
            throw FatalError(timeout_error_for(printer_status()), call_sites::send_command);
    }
}

std::optional<std::uint8_t> PrinterDevice::printer_status() const
{
    // Only lp and usblp answer; a terminal or /dev/null says ENOTTY and
    // simply has no status.
    int status = 0;
    if (::ioctl(fd_, LPGETSTATUS, &status) != 0)
        return std::nullopt;
    return static_cast<std::uint8_t>(status & 0xFF);
}

void PrinterDevice::fail(int errno_value) const
{
    throw FatalError(write_error_for(errno_value, printer_status()), call_sites::send_command);
}

}  // namespace qv
