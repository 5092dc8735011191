// Paths that are not devices, for the tests that a port refuses them and
// leaves them as they were: a private directory holding an old regular
// file.
#pragma once

#include <filesystem>
#include <string>

#include "support/host_calls.h"

namespace qv::test {

class NotADeviceDirectory {
public:
    NotADeviceDirectory();

    const std::filesystem::path& directory() const { return directory_; }
    // A regular file, far in the past, so any write or touch shows.
    const std::filesystem::path& old_file() const { return old_file_; }
    // The file still has its content and its modification time.
    bool old_file_untouched() const;
    // Only the old file is in the directory: nothing was created.
    bool holds_only_the_old_file() const;

private:
    TempDirectory temporary_;
    std::filesystem::path directory_;
    std::filesystem::path old_file_;
};

}  // namespace qv::test
