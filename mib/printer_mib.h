// What a printer's SNMP agent holds of the Printer MIB (RFC 3805) and the
// Host Resources MIB (RFC 2790), picked out of its answers by numeric
// object identifier: the printer's own numbers and bytes, bounded, not yet
// read for a user.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "port/printer_agent.h"

namespace qv {

// An object identifier the program names: fixed, with no storage to free,
// so that a question still under way as the program ends may read it.
using OidPrefix = std::span<const std::uint32_t>;

// The objects asked for. A column's identifier is followed by the row's
// index: hrDeviceIndex, then (for the Printer MIB's tables) the row's own.
namespace mib {
inline constexpr std::array<std::uint32_t, 9> kSysDescr{1, 3, 6, 1, 2, 1, 1, 1, 0};
inline constexpr std::array<std::uint32_t, 11> kHrDeviceStatus{1, 3, 6, 1, 2, 1, 25, 3, 2, 1, 5};
inline constexpr std::array<std::uint32_t, 11> kHrPrinterStatus{1, 3, 6, 1, 2, 1, 25, 3, 5, 1, 1};
inline constexpr std::array<std::uint32_t, 11> kHrPrinterDetectedErrorState{1, 3, 6, 1, 2, 1, 25, 3, 5, 1, 2};
inline constexpr std::array<std::uint32_t, 11> kPrtMarkerLifeCount{1, 3, 6, 1, 2, 1, 43, 10, 2, 1, 4};
inline constexpr std::array<std::uint32_t, 11> kPrtMarkerSuppliesClass{1, 3, 6, 1, 2, 1, 43, 11, 1, 1, 4};
inline constexpr std::array<std::uint32_t, 11> kPrtMarkerSuppliesType{1, 3, 6, 1, 2, 1, 43, 11, 1, 1, 5};
inline constexpr std::array<std::uint32_t, 11> kPrtMarkerSuppliesDescription{1, 3, 6, 1, 2, 1, 43, 11, 1, 1, 6};
inline constexpr std::array<std::uint32_t, 11> kPrtMarkerSuppliesMaxCapacity{1, 3, 6, 1, 2, 1, 43, 11, 1, 1, 8};
inline constexpr std::array<std::uint32_t, 11> kPrtMarkerSuppliesLevel{1, 3, 6, 1, 2, 1, 43, 11, 1, 1, 9};
}  // namespace mib

// The supplies table's columns read, in the order one walk asks them.
inline constexpr std::array<OidPrefix, 5> kSupplyColumns{
    mib::kPrtMarkerSuppliesClass, mib::kPrtMarkerSuppliesType, mib::kPrtMarkerSuppliesDescription,
    mib::kPrtMarkerSuppliesMaxCapacity, mib::kPrtMarkerSuppliesLevel};

inline AgentOid to_oid(OidPrefix prefix) { return AgentOid(prefix.begin(), prefix.end()); }

// The most rows of the supplies table kept: a printer with more is not one
// this program serves, and the agent is untrusted.
inline constexpr std::size_t kMaxMarkerSupplies = 32;
// hrPrinterDetectedErrorState's octets looked at: two carry every named
// condition.
inline constexpr std::size_t kMaxErrorStateOctets = 8;

// Whether oid lies under prefix (and is longer than it): a row of that column.
bool is_under(const AgentOid& oid, OidPrefix prefix);

// One row of prtMarkerSuppliesTable: each column as the agent gave it,
// nothing where it gave none.
struct MarkerSupply {
    std::string description;
    std::optional<std::int64_t> supply_class;  // 3 consumed, 4 receptacle filled
    std::optional<std::int64_t> type;
    std::optional<std::int64_t> max_capacity;
    std::optional<std::int64_t> level;
    bool operator==(const MarkerSupply&) const = default;
};

struct PrinterMib {
    std::optional<std::string> description;       // sysDescr
    std::optional<std::int64_t> device_status;    // hrDeviceStatus of the printer's device
    std::optional<std::int64_t> printer_status;   // hrPrinterStatus
    std::optional<std::string> detected_errors;   // hrPrinterDetectedErrorState's octets
    std::optional<std::int64_t> lifetime_pages;   // prtMarkerLifeCount of the printer's first marker
    std::vector<MarkerSupply> supplies;           // the printer's rows, in the table's order
    bool operator==(const PrinterMib&) const = default;
};

// hrDeviceIndex of the printer: the first row of hrPrinterTable among the
// answers, 1 where there is none.
std::uint32_t printer_device_index(const std::vector<AgentValue>& answers);

// The printer is the first device of hrPrinterTable among the answers
// (hrDeviceIndex 1 where the table is not among them); only its rows are
// read. Values of the wrong kind count as not given; texts and the number
// of supplies are bounded.
PrinterMib read_printer_mib(const std::vector<AgentValue>& answers);

}  // namespace qv
