#include "devices/printer_device_id.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "base/ascii_text.h"


namespace qv {

namespace {

// usblp's request, which no uapi header carries: read the device ID into a
// buffer of len bytes.
constexpr unsigned kGetDeviceIdNumber = 1;
constexpr unsigned long get_device_id_request(unsigned len)
{
    return _IOC(_IOC_READ, 'P', kGetDeviceIdNumber, len);
}

// "/dev/lp0" gives 0; anything else is not a parallel printer device.
std::optional<int> parallel_unit(const std::string& path)
{
    constexpr std::string_view kPrefix = "/dev/lp";
    if (!path.starts_with(kPrefix))
        return std::nullopt;
    const std::optional<unsigned> unit = decimal_number(std::string_view(path).substr(kPrefix.size()), 99);
    if (!unit)
        return std::nullopt;
    return static_cast<int>(*unit);
}

std::optional<std::string> read_small_file(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    std::array<char, kDeviceIdBytes> buffer{};
    ssize_t got = 0;
    do
        got = ::read(fd, buffer.data(), buffer.size());
    while (got < 0 && errno == EINTR);
    ::close(fd);
    if (got <= 0)
        return std::nullopt;
    return std::string(buffer.data(), static_cast<std::size_t>(got));
}

}  // namespace

std::string device_id_from_usblp(const unsigned char* answer, std::size_t size)
{
    if (size < 2)
        return {};
    const std::size_t length = (std::size_t{answer[0]} << 8) | answer[1];
    const std::size_t end = std::clamp<std::size_t>(length, 2, size);
    return std::string(reinterpret_cast<const char*>(answer) + 2, end - 2);
}

std::optional<std::string> printer_device_id(int fd, const std::string& path)
{
    std::array<unsigned char, kDeviceIdBytes> answer{};
    if (::ioctl(fd, get_device_id_request(answer.size()), answer.data()) >= 0) {
        std::string id = device_id_from_usblp(answer.data(), answer.size());
        if (!id.empty())
            return id;
    }
    if (const auto unit = parallel_unit(path))
        return read_small_file("/proc/sys/dev/parport/parport" + std::to_string(*unit) + "/autoprobe");
    return std::nullopt;
}

}  // namespace qv
