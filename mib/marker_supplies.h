// The Printer MIB's supplies table read as a user reads it: what kind of
// supply each row is and how much of it is left (for a receptacle such as
// a waste toner box, how full it is).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "mib/printer_mib.h"
#include "port/printer_supplies.h"

namespace qv {

// prtMarkerSuppliesType's kind in words ("toner", "drum", "waste toner");
// "type N" for a value the MIB does not define, empty for none.
std::string supply_kind(std::optional<std::int64_t> type);

// The row as the report shows it. The level is a share of a known, positive
// capacity, rounded down, where a receptacle's level is the room left in
// it: its share shown is how full it is. Nothing in a supply shows 0% only
// when it is empty, and a receptacle is 100% full only when no room is
// left; a level above the capacity counts as the capacity. Without a known
// capacity an empty supply is still 0% (a receptacle with no room, 100%
// full) and any other level is "some remaining". -1 (no restriction kept)
// and no level at all are "not reported", -2 and other negative levels
// "unknown", -3 "some remaining".
PrinterSupply printer_supply(const MarkerSupply& row);

std::vector<PrinterSupply> printer_supplies(const PrinterMib& mib);

}  // namespace qv
