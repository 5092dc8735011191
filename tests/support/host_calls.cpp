#include "support/host_calls.h"

#include <stdlib.h>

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
