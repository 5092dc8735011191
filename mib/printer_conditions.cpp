#include "mib/printer_conditions.h"

#include <cstddef>
#include <iterator>

#include "mib/numbered_names.h"

namespace qv {

namespace {

// hrPrinterDetectedErrorState's bits, from bit 0.
constexpr std::string_view kConditions[] = {
    "low paper",                      // 0
    "no paper",                       // 1
    "low toner",                      // 2
    "no toner",                       // 3
    "door open",                      // 4
    "jammed",                         // 5
    "offline",                        // 6
    "service requested",              // 7
    "input tray missing",             // 8
    "output tray missing",            // 9
    "marker supply missing",          // 10
    "output near full",               // 11
    "output full",                    // 12
    "input tray empty",               // 13
    "overdue preventive maintenance", // 14
};

// hrDeviceStatus, from 1.
constexpr std::string_view kDeviceStates[] = {"unknown", "running", "warning", "testing", "down"};
// hrPrinterStatus, from 1.
constexpr std::string_view kPrinterStates[] = {"other", "unknown", "idle", "printing", "warming up"};

}  // namespace

std::string device_status_name(std::int64_t status) { return numbered_name(kDeviceStates, status, "status"); }

std::string printer_status_name(std::int64_t status) { return numbered_name(kPrinterStates, status, "status"); }

std::vector<std::string> detected_conditions(std::string_view octets)
{
    std::vector<std::string> conditions;
    for (std::size_t bit = 0; bit < octets.size() * 8; ++bit) {
        const auto octet = static_cast<unsigned char>(octets[bit / 8]);
        if ((octet & (0x80u >> (bit % 8))) == 0)
            continue;
        conditions.push_back(bit < std::size(kConditions) ? std::string(kConditions[bit])
                                                          : "condition " + std::to_string(bit));
    }
    return conditions;
}

}  // namespace qv
