// The supplies an IPP printer, or a spooler for its queue, tells of in its
// marker attributes (marker-names, marker-types, marker-levels: one entry
// each, in the same order), as the status report lists them.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "port/printer_supplies.h"

namespace qv {

// Entries read of each marker attribute at most: a printer with more is
// not one this program serves, and the lists are untrusted.
inline constexpr std::size_t kMaxMarkers = 256;

// One supply for each entry of the longest of the three lists (at most
// kMaxMarkers); what a shorter list lacks is not reported. A level is a
// percentage from 0 to 100, or IPP's -1 (not reported), -2 (unknown) or -3
// (some remaining); any other number is unknown. A type keyword is shown
// in words ("waste-toner" as "waste toner", "opc" as "drum"), and a waste
// receptacle fills up.
std::vector<PrinterSupply> supplies_from_markers(std::span<const std::string> names,
                                                 std::span<const std::string> types, std::span<const int> levels);

}  // namespace qv
