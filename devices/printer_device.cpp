#include "devices/printer_device.h"

#include <fcntl.h>
#include <linux/lp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "base/fatal_error.h"
#include "devices/answer_reading.h"
#include "devices/character_device.h"
#include "devices/printer_device_id.h"
#include "port/device_errors.h"

namespace qv {

namespace {

using std::chrono::milliseconds;

// lp has no poll method, so poll answers "ready" at once however busy the
// printer is; there the wait falls back on sleeps that grow to this.
constexpr milliseconds kFirstBackoff{10};
constexpr milliseconds kLongestBackoff{100};

// The wait for one byte: until the device has room, or the deadline.
class ByteWait {
public:
    ByteWait(int fd, WaitClock& clock, milliseconds limit) : fd_(fd), clock_(clock), deadline_(clock, limit) {}

    // Waits a while for room; false once the deadline has passed.
    bool wait()
    {
        if (deadline_.passed())
            return false;
        if (poll_said_ready_) {
            clock_.sleep(std::min(backoff_, deadline_.left()));
            backoff_ = std::min(backoff_ * 2, kLongestBackoff);
            return true;
        }
        pollfd entry{fd_, POLLOUT, 0};
        // Once poll has said ready and the byte still did not go, this
        // device's poll does not wait (lp's), and sleeping takes its place.
        poll_said_ready_ = ::poll(&entry, 1, deadline_.poll_timeout()) > 0;
        return true;
    }

private:
    int fd_;
    WaitClock& clock_;
    Deadline deadline_;
    milliseconds backoff_ = kFirstBackoff;
    bool poll_said_ready_ = false;
};

}  // namespace

PrinterDevice::PrinterDevice(const std::string& path, milliseconds byte_limit, WaitClock& clock)
    : fd_(open_character_device(path, O_WRONLY)), path_(path), byte_limit_(byte_limit), clock_(clock)
{
}

PrinterDevice::PrinterDevice(int fd, std::string path, bool readable, WaitClock& clock)
    : fd_(fd), path_(std::move(path)), readable_(readable), byte_limit_(kPrinterByteLimit), clock_(clock)
{
}

std::unique_ptr<PrinterDevice> PrinterDevice::open_answering(const std::string& path, WaitClock& clock)
{
    int fd = -1;
    bool readable = true;
    try {
        fd = open_character_device(path, O_RDWR);
    } catch (const FatalError&) {
        // Write access alone is enough to send; the failure of this open is
        // the one reported.
        fd = open_character_device(path, O_WRONLY);
        readable = false;
    }
    return std::unique_ptr<PrinterDevice>(new PrinterDevice(fd, path, readable, clock));
}

ListenEnd PrinterDevice::listen(const AnswerFeed& feed, milliseconds limit)
{
    if (fd_ < 0 || !readable_)
        return ListenEnd::CannotRead;
    return listen_for_answers(fd_, feed, clock_, limit);
}

std::optional<std::string> PrinterDevice::device_id() const
{
    if (fd_ < 0)
        return std::nullopt;
    return printer_device_id(fd_, path_);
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
            port_failed(timeout_error_for(printer_status()));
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
    port_failed(write_error_for(errno_value, printer_status()));
}

}  // namespace qv
