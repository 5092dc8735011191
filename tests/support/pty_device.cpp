#include "support/pty_device.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <grp.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "support/host_calls.h"

namespace qv::test {

namespace {

// Closes what is open of the pair and reports the call that failed.
[[noreturn]] void pty_failed(const PtyPair& pty, const std::string& what)
{
    const int error = errno;
    for (const int fd : {pty.slave, pty.master})
        if (fd >= 0)
            ::close(fd);
    errno = error;
    host_failed(what);
}

}  // namespace

PtyPair open_pty()
{
    PtyPair pty;
    pty.master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (pty.master < 0)
        pty_failed(pty, "posix_openpt");
    if (::grantpt(pty.master) != 0 || ::unlockpt(pty.master) != 0)
        pty_failed(pty, "grantpt");
    char name[128];
    if (::ptsname_r(pty.master, name, sizeof name) != 0)
        pty_failed(pty, "ptsname_r");
    pty.slave_path = name;

    pty.slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (pty.slave < 0)
        pty_failed(pty, "open " + pty.slave_path);
    return pty;
}

PtyPair open_raw_pty()
{
    PtyPair pty = open_pty();
    termios mode{};
    if (::tcgetattr(pty.slave, &mode) != 0)
        pty_failed(pty, "tcgetattr " + pty.slave_path);
    ::cfmakeraw(&mode);
    if (::tcsetattr(pty.slave, TCSANOW, &mode) != 0)
        pty_failed(pty, "tcsetattr " + pty.slave_path);
    return pty;
}

bool same_modes(const termios& a, const termios& b)
{
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 && ::cfgetispeed(&a) == ::cfgetispeed(&b) &&
           ::cfgetospeed(&a) == ::cfgetospeed(&b);
}

PtyDevice::PtyDevice(PtyModes modes)
{
    PtyPair pty = modes == PtyModes::Raw ? open_raw_pty() : open_pty();
    master_ = pty.master;
    slave_ = pty.slave;
    slave_path_ = std::move(pty.slave_path);
    const int flags = ::fcntl(master_, F_GETFL);
    ::fcntl(master_, F_SETFL, flags | O_NONBLOCK);
}

PtyDevice::~PtyDevice() { close_all(); }

void PtyDevice::close_all() noexcept
{
    if (slave_ >= 0)
        ::close(slave_);
    if (master_ >= 0)
        ::close(master_);
    slave_ = master_ = -1;
}

std::string PtyDevice::read_all(std::chrono::milliseconds quiet)
{
    std::string received;
    for (;;) {
        pollfd entry{master_, POLLIN, 0};
        const int ready = ::poll(&entry, 1, static_cast<int>(quiet.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return received;
        char chunk[4096];
        const ssize_t got = ::read(master_, chunk, sizeof chunk);
        if (got > 0) {
            received.append(chunk, static_cast<std::size_t>(got));
            continue;
        }
        // EIO: no slave is open any more, and everything has been read.
        if (got < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        return received;
    }
}

void PtyDevice::answer(std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t put = ::write(master_, bytes.data(), bytes.size());
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            host_failed("answer on " + slave_path_);
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
}

std::size_t PtyDevice::fill()
{
    const int flags = ::fcntl(slave_, F_GETFL);
    ::fcntl(slave_, F_SETFL, flags | O_NONBLOCK);
    const std::string block(4096, 'x');
    std::size_t taken = 0;
    // The terminal moves bytes on to its reading side in the background,
    // so room can come back after a refusal: full means no room for a while.
    for (;;) {
        const ssize_t put = ::write(slave_, block.data(), block.size());
        if (put > 0) {
            taken += static_cast<std::size_t>(put);
            continue;
        }
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0 && errno != EAGAIN)
            host_failed("fill " + slave_path_);
        pollfd entry{slave_, POLLOUT, 0};
        if (::poll(&entry, 1, 50) <= 0)
            break;
    }
    ::fcntl(slave_, F_SETFL, flags);
    return taken;
}

termios PtyDevice::line_mode() const
{
    termios mode{};
    if (::tcgetattr(slave_, &mode) != 0)
        host_failed("tcgetattr " + slave_path_);
    return mode;
}

bool PtyDevice::is_exclusive() const
{
    int exclusive = 0;
    if (::ioctl(slave_, TIOCGEXCL, &exclusive) != 0)
        host_failed("TIOCGEXCL " + slave_path_);
    return exclusive != 0;
}

bool PtyDevice::opens_for_a_normal_user() const
{
    if (::fchmod(slave_, 0666) != 0)
        host_failed("chmod " + slave_path_);
    const pid_t child = ::fork();
    if (child < 0)
        host_failed("fork");
    if (child == 0) {
        // Only async-signal-safe calls between fork and _exit.
        constexpr uid_t kNobody = 65534;
        if (::getuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
            ::_exit(2);
        const int fd = ::open(slave_path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        ::_exit(fd >= 0 ? 0 : errno == EBUSY ? 1 : 3);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child)
        host_failed("waitpid");
    if (!WIFEXITED(status) || WEXITSTATUS(status) > 1)
        throw std::runtime_error("opening " + slave_path_ + " as a normal user failed other than by EBUSY");
    return WEXITSTATUS(status) == 0;
}

HeldDevice::HeldDevice(const std::string& path)
{
    fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0)
        host_failed("open " + path);
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd_);
        errno = error;
        host_failed("flock " + path);
    }
}

HeldDevice::~HeldDevice() { ::close(fd_); }

}  // namespace qv::test
