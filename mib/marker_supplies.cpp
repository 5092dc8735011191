#include "mib/marker_supplies.h"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "mib/numbered_names.h"

namespace qv {

namespace {

// prtMarkerSuppliesType (RFC 3805's IANA-PRINTER-MIB), by value from 1.
constexpr std::string_view kSupplyKinds[] = {
    "other",                // 1
    "unknown kind",         // 2
    "toner",                // 3
    "waste toner",          // 4
    "ink",                  // 5
    "ink cartridge",        // 6
    "ink ribbon",           // 7
    "waste ink",            // 8
    "drum",                 // 9, opc: the organic photo conductor
    "developer",            // 10
    "fuser oil",            // 11
    "solid wax",            // 12
    "ribbon wax",           // 13
    "waste wax",            // 14
    "fuser",                // 15
    "corona wire",          // 16
    "fuser oil wick",       // 17
    "cleaner unit",         // 18
    "fuser cleaning pad",   // 19
    "transfer unit",        // 20
    "toner cartridge",      // 21
    "fuser oiler",          // 22
    "water",                // 23
    "waste water",          // 24
    "glue water additive",  // 25
    "waste paper",          // 26
    "binding supply",       // 27
    "banding supply",       // 28
    "stitching wire",       // 29
    "shrink wrap",          // 30
    "paper wrap",           // 31
    "staples",              // 32
    "inserts",              // 33
    "covers",               // 34
};

// The kinds that are filled rather than used up, for a row without a class.
constexpr std::int64_t kWasteKinds[] = {4, 8, 14, 24, 26};

// prtMarkerSuppliesClass: any other class (1, other) is read as a supply
// that is used up (3).
constexpr std::int64_t kReceptacleFilled = 4;

bool is_receptacle(const MarkerSupply& row)
{
    if (row.supply_class)
        return *row.supply_class == kReceptacleFilled;
    return row.type && std::find(std::begin(kWasteKinds), std::end(kWasteKinds), *row.type) != std::end(kWasteKinds);
}

// part over whole in whole per cent, rounded down, but never 0 for a part
// above nothing nor 100 for a part short of the whole; long double keeps it
// exact enough for any 64-bit pair, where part * 100 could overflow.
int share(std::int64_t part, std::int64_t whole)
{
    auto percent = static_cast<int>(static_cast<long double>(part) * 100 / static_cast<long double>(whole));
    if (part > 0 && percent == 0)
        percent = 1;
    if (part < whole && percent == 100)
        percent = 99;
    return percent;
}

}  // namespace

std::string supply_kind(std::optional<std::int64_t> type)
{
    return type ? numbered_name(kSupplyKinds, *type, "type") : "";
}

PrinterSupply printer_supply(const MarkerSupply& row)
{
    PrinterSupply supply{row.description, supply_kind(row.type), PrinterSupply::Level::NotReported, 0,
                         is_receptacle(row)};
    if (!row.level)
        return supply;
    const std::int64_t level = *row.level;
    if (level < 0) {
        supply.level = special_supply_level(level);
        return supply;
    }
    const bool capacity_known = row.max_capacity && *row.max_capacity > 0;
    if (!capacity_known && level > 0) {
        supply.level = PrinterSupply::Level::SomeRemaining;
        return supply;
    }
    supply.level = PrinterSupply::Level::Percent;
    if (!capacity_known) {
        supply.percent = supply.fills_up ? 100 : 0;
        return supply;
    }
    const std::int64_t capacity = *row.max_capacity;
    const std::int64_t held = std::min(level, capacity);
    supply.percent = supply.fills_up ? share(capacity - held, capacity) : share(held, capacity);
    return supply;
}

std::vector<PrinterSupply> printer_supplies(const PrinterMib& mib)
{
    std::vector<PrinterSupply> supplies;
    for (const MarkerSupply& row : mib.supplies)
        supplies.push_back(printer_supply(row));
    return supplies;
}

}  // namespace qv
