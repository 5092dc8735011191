#include "port/ipp_marker_supplies.h"

#include <algorithm>
#include <string_view>

namespace qv {

namespace {

// The keywords whose words are not the keyword's own.
struct KindWords {
    std::string_view keyword;
    std::string_view words;
};

constexpr KindWords kKindWords[] = {
    {"opc", "drum"},
};

std::string kind_words(std::string_view keyword)
{
    for (const KindWords& row : kKindWords)
        if (row.keyword == keyword)
            return std::string(row.words);
    std::string words(keyword);
    std::replace(words.begin(), words.end(), '-', ' ');
    return words;
}

void set_level(PrinterSupply& supply, int level)
{
    if (level >= 0 && level <= 100) {
        supply.level = PrinterSupply::Level::Percent;
        supply.percent = level;
        return;
    }
    supply.level = special_supply_level(level);
}

}  // namespace

std::vector<PrinterSupply> supplies_from_markers(std::span<const std::string> names,
                                                 std::span<const std::string> types, std::span<const int> levels)
{
    const std::size_t count = std::min(std::max({names.size(), types.size(), levels.size()}), kMaxMarkers);
    std::vector<PrinterSupply> supplies(count);
    for (std::size_t index = 0; index < count; ++index) {
        PrinterSupply& supply = supplies[index];
        if (index < names.size())
            supply.name = names[index];
        if (index < types.size()) {
            supply.kind = kind_words(types[index]);
            supply.fills_up = std::string_view(types[index]).starts_with("waste-");
        }
        if (index < levels.size())
            set_level(supply, levels[index]);
    }
    return supplies;
}

}  // namespace qv
