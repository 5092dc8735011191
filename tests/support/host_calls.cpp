#include "support/host_calls.h"

#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace qv::test {

namespace fs = std::filesystem;

void host_failed(const std::string& what) { throw std::runtime_error(what + ": " + std::strerror(errno)); }

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string read_until_quiet(int fd, std::chrono::milliseconds quiet)
{
    std::string bytes;
    pollfd readable{fd, POLLIN, 0};
    while (::poll(&readable, 1, static_cast<int>(quiet.count())) > 0) {
        char buffer[4096];
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got <= 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    return bytes;
}

TempDirectory::TempDirectory(std::string_view prefix) : TempDirectory(fs::temp_directory_path().string(), prefix)
{
}

TempDirectory::TempDirectory(std::string_view parent, std::string_view prefix)
    : path_((fs::path(parent) / (std::string(prefix) + "-XXXXXX")).string())
{
    if (::mkdtemp(path_.data()) == nullptr)
        host_failed("mkdtemp " + path_);
}

TempDirectory::~TempDirectory()
{
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

}  // namespace qv::test
