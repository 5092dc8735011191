// The Host Resources MIB's view of a printer in words: its device's and
// its printer's status, and the conditions hrPrinterDetectedErrorState
// names.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// hrDeviceStatus: "running", "warning", "testing", "down", "unknown";
// "status N" for a value the MIB does not define.
std::string device_status_name(std::int64_t status);

// hrPrinterStatus: "idle", "printing", "warming up", "other", "unknown";
// "status N" for another value.
std::string printer_status_name(std::int64_t status);

// The conditions whose bits are set, in bit order, the most significant bit
// of the first octet being bit 0: "low paper", "no paper" and so on; a set
// bit the MIB does not name is "condition N".
std::vector<std::string> detected_conditions(std::string_view octets);

}  // namespace qv
