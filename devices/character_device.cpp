#include "devices/character_device.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "port/open_failure.h"

namespace qv {

namespace {

[[noreturn]] void unavailable(int errno_value) { device_open_failed(errno_value); }

[[noreturn]] void not_a_device() { open_failed(ErrorCode::DeviceUnavailable, OpenCause::NotADevice); }

}  // namespace

int open_character_device(const std::string& path, int flags)
{
    // Look before opening: opening a FIFO or a regular file is already too
    // much, and a missing path must stay missing.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        unavailable(errno);
    if (!S_ISCHR(info.st_mode))
        not_a_device();

    // No O_CREAT and no O_TRUNC, whatever the path turns out to be.
    int fd = -1;
    do
        fd = ::open(path.c_str(), flags | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        unavailable(errno);

    // The path may have been replaced since it was looked at.
    const bool looked = ::fstat(fd, &info) == 0;
    if (!looked || !S_ISCHR(info.st_mode)) {
        const int error = errno;
        ::close(fd);
        if (!looked)
            unavailable(error);
        not_a_device();
    }
    return fd;
}

}  // namespace qv
