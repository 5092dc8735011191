// The IEEE 1284 device ID a printer gives about itself on a USB or a
// parallel port: "MFG:maker;MDL:model;CMD:PJL,PCL,POSTSCRIPT;...".
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qv {

// Bytes of a device ID read at most; printers send a few hundred.
inline constexpr std::size_t kMaxDeviceId = 1024;

struct DeviceId {
    std::string maker;                  // MFG or MANUFACTURER
    std::string model;                  // MDL or MODEL
    std::vector<std::string> languages; // CMD or COMMAND SET, one each
    bool operator==(const DeviceId&) const = default;
};

// The keys are matched without regard to case and surrounding blanks; the
// first of each wins. Text past kMaxDeviceId is not looked at, and each
// value keeps at most kMaxPjlValue characters.
DeviceId parse_device_id(std::string_view text);

// Whether the command set lists PCL (PCL, or PCL 5 by any of its names):
// a printer without it cannot take this program's commands. PCL XL and the
// inkjets' PCL 3 are other languages.
bool lists_pcl(const DeviceId& id);

}  // namespace qv
