#include "devices/serial_device.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <optional>

#include "base/fatal_error.h"
#include "process/bounded_call.h"
#include "devices/character_device.h"
#include "process/host_clock.h"
#include "port/device_errors.h"
#include "port/open_failure.h"

namespace qv {

namespace {

struct SpeedRow {
    unsigned bits_per_second;
    speed_t code;
};

constexpr std::array<SpeedRow, 8> kSpeeds{{
    {110, B110}, {300, B300}, {600, B600}, {1200, B1200},
    {2400, B2400}, {4800, B4800}, {9600, B9600}, {19200, B19200},
}};

std::optional<speed_t> speed_code(unsigned bits_per_second)
{
    for (const SpeedRow& row : kSpeeds)
        if (row.bits_per_second == bits_per_second)
            return row.code;
    return std::nullopt;
}

std::optional<tcflag_t> character_size(unsigned data_bits)
{
    switch (data_bits) {
    case 5: return CS5;
    case 6: return CS6;
    case 7: return CS7;
    case 8: return CS8;
    default: return std::nullopt;
    }
}

constexpr tcflag_t kFramingBits = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB;

// The device has taken the mode, not just said so: some adapters cannot do
// 300 bit/s and keep what they had. Left out: the framing, which a
// pseudo-terminal has no wire for and keeps at 8 bits without parity, and
// hardware flow control, which some drivers cannot do and clear.
bool has_line_mode(int fd, const termios& wanted)
{
    constexpr tcflag_t kDriversChoice = kFramingBits | CRTSCTS;
    termios now{};
    return ::tcgetattr(fd, &now) == 0 && cfgetospeed(&now) == cfgetospeed(&wanted) &&
           cfgetispeed(&now) == cfgetispeed(&wanted) && now.c_iflag == wanted.c_iflag &&
           now.c_oflag == wanted.c_oflag && now.c_lflag == wanted.c_lflag &&
           (now.c_cflag & ~kDriversChoice) == (wanted.c_cflag & ~kDriversChoice);
}

// Start bit, data bits, parity and stop bits, at the line's speed.
std::chrono::microseconds character_time(const SerialSettings& settings)
{
    const unsigned bits = 1 + settings.data_bits + (settings.parity != Parity::None ? 1 : 0) + settings.stop_bits;
    return std::chrono::microseconds(bits * 1'000'000ull / (settings.speed ? settings.speed : 1));
}

// Errors that mean the device has no modem-control lines at all.
bool has_no_modem_lines(int errno_value) { return errno_value == ENOTTY || errno_value == EINVAL; }

}  // namespace

bool serial_line_mode(const SerialSettings& settings, termios& mode)
{
    const auto speed = speed_code(settings.speed);
    const auto size = character_size(settings.data_bits);
    if (!speed || !size || (settings.stop_bits != 1 && settings.stop_bits != 2))
        return false;

    // Raw both ways: every byte leaves as it is, no CR becomes CR LF, and
    // no XON or XOFF of our own ever goes to the printer.
    ::cfmakeraw(&mode);
    mode.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    mode.c_cflag &= ~(kFramingBits | CRTSCTS);
    mode.c_cflag |= *size | CREAD | CLOCAL | HUPCL;
    if (settings.parity != Parity::None)
        mode.c_cflag |= PARENB;
    if (settings.parity == Parity::Odd)
        mode.c_cflag |= PARODD;
    if (settings.stop_bits == 2)
        mode.c_cflag |= CSTOPB;
    // The driver holds its own sending back while CTS is down, where the
    // hardware can; without it the flag is only stored. Nothing holds it
    // back on DSR: the next byte's wait and the drain at closing see DSR.
    mode.c_cflag |= CRTSCTS;
    mode.c_cc[VMIN] = 0;
    mode.c_cc[VTIME] = 0;
    return ::cfsetospeed(&mode, *speed) == 0 && ::cfsetispeed(&mode, *speed) == 0;
}

SerialDevice::SerialDevice(const std::string& path, const SerialSettings& settings)
    : fd_(open_character_device(path, O_RDWR)), byte_time_(character_time(settings))
{
    const auto fail = [this](int errno_value) {
        release();
        device_open_failed(errno_value);
    };
    // A printer device or a sound card under a serial port's name.
    if (!::isatty(fd_))
        fail(ENOTTY);

    // Never shared, and taken before anything about the line is touched.
    // TIOCEXCL keeps others from opening the device, but root opens it all
    // the same; the lock is what another holder of the device sees.
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0)
        fail(errno);
    undo_.fd = fd_;
    int exclusive = 0;
    if (::ioctl(fd_, TIOCGEXCL, &exclusive) != 0)
        exclusive = 0;
    // Each change is recorded before it is made: no way out leaves it made.
    if (!exclusive) {
        changed([](DeviceUndo& undo) { undo.release_exclusive = true; });
        ::ioctl(fd_, TIOCEXCL);
    }

    if (::tcgetattr(fd_, &undo_.modes) != 0)
        fail(errno);
    termios mode = undo_.modes;
    if (!serial_line_mode(settings, mode))
        fail(EINVAL);
    changed([](DeviceUndo& undo) { undo.restore_modes = true; });
    // What the device took is read back instead of trusting the answer:
    // glibc calls a change failed when the framing did not stick, which on
    // a pseudo-terminal it never does.
    ::tcsetattr(fd_, TCSANOW, &mode);
    if (!has_line_mode(fd_, mode))
        fail(errno);
    ::tcflush(fd_, TCIFLUSH);
    int status = 0;
    has_modem_lines_ = ::ioctl(fd_, TIOCMGET, &status) == 0 || !has_no_modem_lines(errno);
}

SerialDevice::~SerialDevice() { release(); }

void SerialDevice::release() noexcept
{
    if (fd_ < 0)
        return;
    give_device_back(undo_);
    // The lock goes with the descriptor.
    ::close(fd_);
    fd_ = -1;
    undo_ = DeviceUndo{};
}

void SerialDevice::changed(void (*record)(DeviceUndo&)) noexcept { record_device_change(undo_, record); }

ModemLines SerialDevice::modem_lines() noexcept
{
    int status = 0;
    if (::ioctl(fd_, TIOCMGET, &status) == 0)
        return {(status & TIOCM_DSR) != 0, (status & TIOCM_CTS) != 0};
    // A virtual port has no lines to wait for. A port that has gone (EIO
    // after a hang-up, an adapter unplugged) is not waited for either: its
    // next write says what happened ("Device I/O error").
    const bool up = has_no_modem_lines(errno) || errno == EIO;
    return {up, up};
}

void SerialDevice::set_dtr_rts(bool up) noexcept
{
    // Recorded before they go up, so that no way out leaves them up.
    if (up)
        changed([](DeviceUndo& undo) { undo.drop_modem_lines = true; });
    // Nothing to raise on a device without modem-control lines.
    const int lines = TIOCM_DTR | TIOCM_RTS;
    ::ioctl(fd_, up ? TIOCMBIS : TIOCMBIC, &lines);
    if (!up)
        changed([](DeviceUndo& undo) { undo.drop_modem_lines = false; });
}

std::size_t SerialDevice::output_waiting() noexcept
{
    int waiting = 0;
    if (::ioctl(fd_, TIOCOUTQ, &waiting) != 0 || waiting < 0)
        return 0;
    return static_cast<std::size_t>(waiting);
}

bool SerialDevice::queue_byte(std::uint8_t byte)
{
    for (;;) {
        const ssize_t written = ::write(fd_, &byte, 1);
        if (written == 1) {
            room_said_ = false;
            return true;
        }
        const int error = written < 0 ? errno : EAGAIN;
        if (error == EINTR)
            continue;
        if (is_retryable_write_error(error))
            return false;
        port_failed(write_error_for(error, std::nullopt));
    }
}

LineRead SerialDevice::read_received(std::span<char> buffer) noexcept
{
    for (;;) {
        const ssize_t got = ::read(fd_, buffer.data(), buffer.size());
        if (got > 0)
            return {static_cast<std::size_t>(got), false};
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return {0, false};
        // With no byte to wait for (VMIN and VTIME 0) a terminal answers 0
        // when nothing is there yet, and a hung-up one answers 0 for good:
        // poll tells the two apart. An error (EIO, a refused read) is a line
        // that gives nothing back.
        return {0, got < 0 || hung_up()};
    }
}

bool SerialDevice::hung_up() noexcept
{
    pollfd entry{fd_, POLLIN, 0};
    return ::poll(&entry, 1, 0) > 0 && (entry.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

void SerialDevice::wait_for_received(std::chrono::milliseconds limit) noexcept
{
    pollfd readable{fd_, POLLIN, 0};
    ::poll(&readable, 1, static_cast<int>(limit.count()));
}

void SerialDevice::drop_output() noexcept { ::tcflush(fd_, TCOFLUSH); }

void SerialDevice::wait_for_line_change(std::chrono::milliseconds limit) noexcept
{
    if (has_line_change_wait_) {
        const int before = watched_lines();
        const int result = wait_within(
            limit, [this] { return ::ioctl(fd_, TIOCMIWAIT, TIOCM_DSR | TIOCM_CTS); },
            [&] { return watched_lines() != before; }, host_clock());
        if (result == 0 || errno == EINTR)
            return;
        // No such wait in this driver (or the port has gone): look again
        // now and then instead.
        has_line_change_wait_ = false;
    }
    host_clock().sleep(std::min(limit, kSerialRecheck));
}

int SerialDevice::watched_lines() noexcept
{
    int status = 0;
    return ::ioctl(fd_, TIOCMGET, &status) == 0 ? status & (TIOCM_DSR | TIOCM_CTS) : -1;
}

void SerialDevice::wait_for_room(std::size_t below, std::chrono::milliseconds limit) noexcept
{
    pollfd writable{fd_, POLLOUT, 0};
    const int ready = ::poll(&writable, 1, static_cast<int>(limit.count()));
    if (ready <= 0 || !(writable.revents & POLLOUT))
        return;
    // A terminal counts as writable below 256 bytes waiting; a driver that
    // says so earlier is given the time its surplus takes to leave, and one
    // that says so again after refusing the byte is looked at again only
    // every kSerialRecheck.
    const std::size_t waiting = output_waiting();
    std::chrono::milliseconds pause{0};
    if (waiting >= below)
        pause = std::chrono::ceil<std::chrono::milliseconds>(byte_time_ * static_cast<long>(waiting - below + 1));
    else if (room_said_)
        pause = kSerialRecheck;
    room_said_ = true;
    if (pause > std::chrono::milliseconds::zero())
        host_clock().sleep(std::min(limit, pause));
}

bool SerialDevice::drain(std::chrono::milliseconds limit) noexcept
{
    // A line that has hung up (EIO) holds nothing more it could send.
    if (hung_up())
        return true;
    // An empty queue returns at once: there is no fixed pause. Looked at
    // instead of blocked on, the queue is waited for until it is empty;
    // tcdrain then waits only for the transmitter itself, which the driver
    // bounds.
    return wait_within(
               limit, [this] { return ::tcdrain(fd_); },
               [this] { return output_waiting() == 0 && ::tcdrain(fd_) == 0; }, host_clock()) == 0;
}

}  // namespace qv
