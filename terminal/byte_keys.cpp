#include "terminal/byte_keys.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "base/fatal_error.h"
#include "terminal/terminal_session.h"

namespace qv {

KeyPress ByteKeys::wait_key()
{
    for (;;) {
        if (interrupted_) {
            interrupted_ = false;
            return KeyPress::ctrl_break();
        }
        pollfd fds[2] = {{fd_, POLLIN, 0}, {session_.signal_fd(), POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            throw InputEnded{};
        }
        if (fds[1].revents & POLLIN)
            interrupted_ = session_.handle_signals() || interrupted_;
        if (interrupted_ || !(fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)))
            continue;
        // One byte per read: what follows stays in the input for whoever
        // reads it after the program.
        unsigned char byte = 0;
        const ssize_t got = ::read(fd_, &byte, 1);
        if (got == 1)
            return KeyPress::character(byte);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        throw InputEnded{};
    }
}

}  // namespace qv
