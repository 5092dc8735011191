// What a Get-Printer-Attributes answer says of a printer or a queue, read
// out of libcups's answer: every text as sent but bounded, every list cut
// to a few entries.
#pragma once

#include <cups/cups.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "port/answering_port.h"
#include "port/printer_supplies.h"

namespace qv {

// The first value of a text attribute, empty when it is not there.
std::string attribute_text(ipp_t* answer, const char* name);
// Every value of a text attribute, at most `limit` of them.
std::vector<std::string> attribute_texts(ipp_t* answer, const char* name, std::size_t limit);

// The status fields an answer gives; those it lacks stay unknown.
QueueStatus printer_status_from(ipp_t* answer);

// A printer's marker attributes, gathered one by one as they come in an
// answer, then made its supplies.
struct MarkerLists {
    std::vector<std::string> names;
    std::vector<std::string> types;
    std::vector<int> levels;
    // Takes the attribute when it is one of them; false for any other.
    bool take(ipp_attribute_t* attribute, std::string_view name);
    std::vector<PrinterSupply> supplies() const;
};

// marker-names, marker-types and marker-levels, asked for with a printer's
// other attributes wherever the report shows its supplies.
inline constexpr std::array<const char*, 3> kMarkerAttributes{"marker-names", "marker-types", "marker-levels"};

}  // namespace qv
