#include "support/pipe.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/host_calls.h"

namespace qv::test {

Pipe::Pipe()
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        host_failed("pipe2");
    read_ = ends[0];
    write_ = ends[1];
}

Pipe::~Pipe()
{
    close_read();
    close_write();
}

void Pipe::close_read()
{
    if (read_ >= 0)
        ::close(read_);
    read_ = -1;
}

void Pipe::close_write()
{
    if (write_ >= 0)
        ::close(write_);
    write_ = -1;
}

void Pipe::put(std::string_view bytes) const
{
    ASSERT_EQ(::write(write_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

std::string Pipe::take() const { return read_until_quiet(read_, std::chrono::milliseconds(0)); }

}  // namespace qv::test
