#include "support/not_a_device.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>

namespace qv::test {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kContent = "not a device\n";
constexpr time_t kLongAgo = 1'000'000;

}  // namespace

NotADeviceDirectory::NotADeviceDirectory()
    : temporary_("quorvantelle-not-a-device"), directory_(temporary_.path()), old_file_(directory_ / "printer.prn")
{
    std::ofstream(old_file_, std::ios::binary) << kContent;
    const timespec times[2] = {{kLongAgo, 0}, {kLongAgo, 0}};
    if (::utimensat(AT_FDCWD, old_file_.c_str(), times, 0) != 0)
        host_failed("utimensat " + old_file_.string());
}

bool NotADeviceDirectory::old_file_untouched() const
{
    struct stat info {};
    return read_file(old_file_) == kContent && ::stat(old_file_.c_str(), &info) == 0 &&
           info.st_mtim.tv_sec == kLongAgo && info.st_mtim.tv_nsec == 0;
}

bool NotADeviceDirectory::holds_only_the_old_file() const
{
    return std::distance(fs::directory_iterator(directory_), fs::directory_iterator()) == 1;
}

}  // namespace qv::test
