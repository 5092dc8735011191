#include "support/drained_pty.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "support/host_calls.h"
#include "support/pty_device.h"

namespace qv::test {

DrainedPty::DrainedPty(int columns, int rows)
{
    const auto fail = [this](const std::string& what) {
        const int error = errno;
        close_all();
        errno = error;
        host_failed(what);
    };
    PtyPair pty = open_raw_pty();
    master_ = pty.master;
    slave_ = pty.slave;
    slave_path_ = std::move(pty.slave_path);
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    if (::ioctl(master_, TIOCSWINSZ, &size) != 0)
        fail("TIOCSWINSZ");
    drainer_.start([this] { drain(); });
}

DrainedPty::~DrainedPty()
{
    drainer_.stop();
    close_all();
}

void DrainedPty::drain() noexcept
{
    for (;;) {
        pollfd entries[2] = {{master_, POLLIN, 0}, {drainer_.stop_fd(), POLLIN, 0}};
        if (::poll(entries, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (entries[1].revents)
            return;
        if (entries[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            char chunk[4096];
            const ssize_t got = ::read(master_, chunk, sizeof chunk);
            if (got > 0)
                received_ += static_cast<std::size_t>(got);
            // The slave is held open here, so a read never ends for good.
        }
    }
}

termios DrainedPty::line_mode() const
{
    termios mode{};
    if (::tcgetattr(slave_, &mode) != 0)
        host_failed("tcgetattr " + slave_path_);
    return mode;
}

void DrainedPty::close_all() noexcept
{
    for (int* fd : {&slave_, &master_}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

}  // namespace qv::test
