#include "support/not_a_device.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace qv::test {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kContent = "not a device\n";
constexpr time_t kLongAgo = 1'000'000;

}  // namespace

NotADeviceDirectory::NotADeviceDirectory()
{
    std::string pattern = (fs::temp_directory_path() / "quorvantelle-not-a-device-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    directory_ = pattern;
    old_file_ = directory_ / "printer.prn";
    std::ofstream(old_file_, std::ios::binary) << kContent;
    const timespec times[2] = {{kLongAgo, 0}, {kLongAgo, 0}};
    if (::utimensat(AT_FDCWD, old_file_.c_str(), times, 0) != 0)
        throw std::runtime_error("utimensat failed");
}

NotADeviceDirectory::~NotADeviceDirectory()
{
    std::error_code ignored;
    fs::remove_all(directory_, ignored);
}

bool NotADeviceDirectory::old_file_untouched() const
{
    std::ifstream in(old_file_, std::ios::binary);
    const std::string content{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    struct stat info {};
    return content == kContent && ::stat(old_file_.c_str(), &info) == 0 && info.st_mtim.tv_sec == kLongAgo &&
           info.st_mtim.tv_nsec == 0;
}

bool NotADeviceDirectory::holds_only_the_old_file() const
{
    return std::distance(fs::directory_iterator(directory_), fs::directory_iterator()) == 1;
}

}  // namespace qv::test
