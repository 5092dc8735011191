#include "devices/printer_device.h"

#include <fcntl.h>
#include <linux/lp.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "base/fatal_error.h"
#include "devices/answer_reading.h"
#include "devices/character_device.h"
#include "devices/printer_device_id.h"
#include "port/device_errors.h"
#include "port/open_failure.h"

namespace qv {

namespace {

using std::chrono::milliseconds;

// lp has no poll method, so poll answers "ready" at once however busy the
// printer is; there the wait falls back on sleeps that grow to this.
constexpr milliseconds kFirstBackoff{10};
constexpr milliseconds kLongestBackoff{100};

// The kernel's memory devices: /dev/null, /dev/full and the like.
constexpr unsigned kMemoryDevicesMajor = 1;

// Raw both ways, as a serial port is: no CR added to LF, nothing echoed
// back to the printer, no XON or XOFF of our own, every answer byte as it
// came. The line's speed and framing stay as the device's owner set them
// (a USB-serial adapter standing in for the parallel port).
termios raw_printer_mode(const termios& before)
{
    termios mode = before;
    ::cfmakeraw(&mode);
    mode.c_iflag &= ~static_cast<tcflag_t>(IXOFF | IXANY);
    mode.c_cflag = before.c_cflag;
    // cfmakeraw's one byte at least and no timer: with the descriptor's
    // O_NONBLOCK a read with nothing there says EAGAIN, and 0 is a hang-up.
    return mode;
}

// The device took the mode, not just said so: tcsetattr succeeds when any
// part of a change sticks.
bool has_mode(int fd, const termios& wanted)
{
    termios now{};
    return ::tcgetattr(fd, &now) == 0 && now.c_iflag == wanted.c_iflag && now.c_oflag == wanted.c_oflag &&
           now.c_lflag == wanted.c_lflag;
}

// Only lp and usblp answer; a terminal or /dev/null says ENOTTY and
// simply has no status.
std::optional<std::uint8_t> printer_status(PrinterLine& line)
{
    int status = 0;
    if (line.read_status(status) != 0)
        return std::nullopt;
    return static_cast<std::uint8_t>(status & 0xFF);
}

// The wait for one byte: until the device has room, or the deadline.
class RoomWait {
public:
    RoomWait(PrinterLine& line, WaitClock& clock, milliseconds limit) : line_(line), clock_(clock), deadline_(clock, limit)
    {
    }

    // Waits a while for room; false once the deadline has passed.
    bool wait()
    {
        if (deadline_.passed())
            return false;
        if (poll_returns_at_once_) {
            clock_.sleep(std::min(backoff_, deadline_.left()));
            backoff_ = std::min(backoff_ * 2, kLongestBackoff);
            return true;
        }
        // Once poll has returned before its time and the byte still did
        // not go, this device's poll does not wait (lp's), and sleeping
        // takes its place.
        const int ready = line_.poll_for_room(deadline_.poll_timeout());
        poll_returns_at_once_ = ready > 0 || (ready < 0 && errno != EINTR);
        return true;
    }

private:
    PrinterLine& line_;
    WaitClock& clock_;
    Deadline deadline_;
    milliseconds backoff_ = kFirstBackoff;
    bool poll_returns_at_once_ = false;
};

class HostPrinterLine final : public PrinterLine {
public:
    explicit HostPrinterLine(int fd) : fd_(fd) {}

    ssize_t write_byte(std::uint8_t byte) noexcept override { return ::write(fd_, &byte, 1); }
    int poll_for_room(int timeout_ms) noexcept override
    {
        pollfd entry{fd_, POLLOUT, 0};
        return ::poll(&entry, 1, timeout_ms);
    }
    int read_status(int& status) noexcept override { return ::ioctl(fd_, LPGETSTATUS, &status); }

private:
    int fd_;
};

}  // namespace

void send_printer_byte(PrinterLine& line, std::uint8_t byte, WaitClock& clock, milliseconds limit)
{
    RoomWait room(line, clock, limit);
    for (;;) {
        const ssize_t written = line.write_byte(byte);
        if (written == 1)
            return;
        const int error = written < 0 ? errno : EAGAIN;
        if (!is_retryable_write_error(error))
            port_failed(write_error_for(error, printer_status(line)));
        if (error == EINTR)
            continue;
        if (!room.wait())
            port_failed(timeout_error_for(printer_status(line)));
    }
}

PrinterDevice::PrinterDevice(const std::string& path, milliseconds byte_limit, WaitClock& clock)
    : PrinterDevice(open_character_device(path, O_WRONLY), path, false, byte_limit, clock)
{
}

PrinterDevice::PrinterDevice(int fd, std::string path, bool readable, milliseconds byte_limit, WaitClock& clock)
    : fd_(fd), path_(std::move(path)), readable_(readable), byte_limit_(byte_limit), clock_(clock)
{
    take_for_this_opening();
    if (::isatty(fd_))
        make_terminal_raw();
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
    return std::unique_ptr<PrinterDevice>(new PrinterDevice(fd, path, readable, kPrinterByteLimit, clock));
}

void PrinterDevice::take_for_this_opening()
{
    // The kernel's memory devices keep nothing and are everyone's: no
    // command can be cut into there, and a hold would only make two users
    // of /dev/null wait on each other.
    struct stat info {};
    if (::fstat(fd_, &info) == 0 && ::major(info.st_rdev) == kMemoryDevicesMajor)
        return;
    // Another copy of the program would send its command into the middle
    // of ours. lp and usblp allow one opening at a time themselves, but
    // not every printer device is theirs; the lock is what any device
    // shows another holder.
    int result = 0;
    do
        result = ::flock(fd_, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    if (result != 0)
        give_back_and_fail(errno);
}

void PrinterDevice::make_terminal_raw()
{
    undo_.fd = fd_;
    if (::tcgetattr(fd_, &undo_.modes) != 0)
        give_back_and_fail(errno);
    const termios mode = raw_printer_mode(undo_.modes);
    // Recorded, and owed on every way out, before it is made: no way out
    // leaves the terminal raw.
    record_device_change(undo_, [](DeviceUndo& undo) { undo.restore_modes = true; });
    ::tcsetattr(fd_, TCSANOW, &mode);
    if (!has_mode(fd_, mode))
        give_back_and_fail(errno);
}

void PrinterDevice::give_back_and_fail(int errno_value)
{
    close();
    device_open_failed(errno_value);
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
    if (fd_ < 0)
        return;
    if (undo_.fd >= 0) {
        give_device_back(undo_);
        undo_ = DeviceUndo{};
    }
    // Linux releases the descriptor, and the lock with it, even when close
    // reports an error.
    ::close(fd_);
    fd_ = -1;
}

void PrinterDevice::write_byte(std::uint8_t byte)
{
    if (fd_ < 0)
        port_failed(write_error_for(EBADF, std::nullopt));
    HostPrinterLine line(fd_);
    send_printer_byte(line, byte, clock_, byte_limit_);
}

}  // namespace qv
