// Calls to the host that the test support code makes everywhere: a failed
// call's report, a file's text, and a private directory that goes when the
// test is done with it.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace qv::test {

// Throws std::runtime_error naming the call and errno's message.
[[noreturn]] void host_failed(const std::string& what);

// The whole of a file; nothing when it cannot be read.
std::string read_file(const std::string& path);

// What can be read from fd until nothing more comes for `quiet` (zero:
// only what is there now) or the other side has closed.
std::string read_until_quiet(int fd, std::chrono::milliseconds quiet);

// A new directory of its own, removed with all it holds on destruction.
class TempDirectory {
public:
    // Named prefix-XXXXXX, in the system's folder for temporary files.
    explicit TempDirectory(std::string_view prefix);
    // The same in the given parent: /tmp for a local socket, whose path
    // has room for only 107 bytes.
    TempDirectory(std::string_view parent, std::string_view prefix);
    ~TempDirectory();

    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

}  // namespace qv::test
