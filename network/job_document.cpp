#include "network/job_document.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>

#include "base/fatal_error.h"

namespace qv {

JobDocument::JobDocument(std::string_view bytes) : fd_(::memfd_create("quorvantelle-job", MFD_CLOEXEC))
{
    if (fd_ < 0)
        port_failed(ErrorCode::DeviceIoError);
    for (std::size_t written = 0; written < bytes.size();) {
        const ssize_t put = ::write(fd_, bytes.data() + written, bytes.size() - written);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            ::close(fd_);
            port_failed(ErrorCode::DeviceIoError);
        }
        written += static_cast<std::size_t>(put);
    }
    if (::lseek(fd_, 0, SEEK_SET) != 0) {
        ::close(fd_);
        port_failed(ErrorCode::DeviceIoError);
    }
}

JobDocument::~JobDocument() { ::close(fd_); }

}  // namespace qv
