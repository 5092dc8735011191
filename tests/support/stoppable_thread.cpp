#include "support/stoppable_thread.h"

#include <unistd.h>

#include <cerrno>

namespace qv::test {

void StoppableThread::stop() noexcept
{
    if (!thread_.joinable())
        return;
    // One byte, never read: the read end stays readable for every poll.
    const char byte = 0;
    while (::write(stop_.write_end(), &byte, 1) < 0 && errno == EINTR) {
    }
    thread_.join();
}

}  // namespace qv::test
