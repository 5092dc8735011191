// The IEEE 1284 device ID of a printer device, where the kernel offers it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace qv {

// Bytes of a device ID read at most; printers send a few hundred.
inline constexpr std::size_t kDeviceIdBytes = 1024;

// A USB printer's (usblp: LPIOC_GET_DEVICE_ID) on the open descriptor,
// else, for /dev/lpN, what the kernel read from the parallel port's
// printer (/proc/sys/dev/parport/parportN/autoprobe). At most
// kDeviceIdBytes bytes; nothing when neither gives one.
std::optional<std::string> printer_device_id(int fd, const std::string& path);

// What the kernel read from the printer on parallel port `unit` when it
// probed it: parportN/autoprobe in /proc/sys/dev/parport under root, which
// tests point at a scratch tree. At most kDeviceIdBytes bytes; nothing when
// there is none or it cannot be read whole.
std::optional<std::string> parallel_port_device_id(unsigned unit, const std::string& root = "/");

// The device ID in a usblp answer: the first two bytes are its length,
// big-endian and counting themselves; a length that does not fit is held
// to what is there.
std::string device_id_from_usblp(const unsigned char* answer, std::size_t size);

}  // namespace qv
