// What a Get-Printer-Attributes answer says of a printer or a queue, read
// out of libcups's answer: every text as sent but bounded, every list cut
// to a few entries, every value of the type it should have.
#pragma once

#include <cups/cups.h>

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "port/answering_port.h"

namespace qv {

// Reasons kept of printer-state-reasons; a printer seldom has more than two.
inline constexpr std::size_t kMaxStateReasons = 16;

// marker-names, marker-types and marker-levels, asked for with a printer's
// other attributes wherever the report shows its supplies.
inline constexpr std::array<const char*, 3> kMarkerAttributes{"marker-names", "marker-types", "marker-levels"};

// A request of this user's asking for exactly the attributes named, about
// the printer at uri (none: about the spooler's every queue).
ipp_t* attributes_request(ipp_op_t operation, const std::string& uri, std::span<const char* const> requested);

// Every value of a text attribute, at most `limit` of them.
std::vector<std::string> attribute_texts(ipp_t* answer, const char* name, std::size_t limit);

// Each printer group of the answer as a printer's status, in the answer's
// order, at most `limit` of them; the fields a group lacks stay unknown.
std::vector<QueueStatus> printer_statuses_in(ipp_t* answer, std::size_t limit);
// The first printer group's: an answer about one printer.
QueueStatus printer_status_from(ipp_t* answer);

}  // namespace qv
