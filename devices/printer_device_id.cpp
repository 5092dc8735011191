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
std::optional<unsigned> parallel_unit(const std::string& path)
{
    constexpr std::string_view kPrefix = "/dev/lp";
    if (!path.starts_with(kPrefix))
        return std::nullopt;
    return decimal_number(std::string_view(path).substr(kPrefix.size()), 99);
}

// The text of a small file, at most kDeviceIdBytes of it. Any failed read
// but an interrupted one ends it: what cannot be read now will not be
// read by trying again.
std::optional<std::string> read_small_file(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return std::nullopt;
    std::array<char, kDeviceIdBytes> buffer{};
    std::size_t size = 0;
    bool whole = true;
    while (size < buffer.size()) {
        const ssize_t got = ::read(fd, buffer.data() + size, buffer.size() - size);
        if (got > 0) {
            size += static_cast<std::size_t>(got);
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        whole = got == 0;
        break;
    }
    ::close(fd);
    if (!whole || size == 0)
        return std::nullopt;
    return std::string(buffer.data(), size);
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
        return parallel_port_device_id(*unit);
    return std::nullopt;
}

std::optional<std::string> parallel_port_device_id(unsigned unit, const std::string& root)
{
    // Paths under "/" are used as they are.
    const std::string prefix = root == "/" ? std::string() : root;
    return read_small_file(prefix + "/proc/sys/dev/parport/parport" + std::to_string(unit) + "/autoprobe");
}

}  // namespace qv
