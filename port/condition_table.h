// A table of what each condition the host reports by number means (an
// errno, a name lookup's answer, a spooler's or a printer's status), and
// its one lookup: every such table of the ports is of this form.
#pragma once

#include <array>
#include <cstddef>
#include <optional>

namespace qv {

template <typename Meaning>
struct ConditionRow {
    int condition;
    Meaning meaning;
};

// What the table says the condition means; nothing where it does not name
// it.
template <typename Meaning, std::size_t N>
constexpr std::optional<Meaning> listed_meaning(const std::array<ConditionRow<Meaning>, N>& table, int condition)
{
    for (const ConditionRow<Meaning>& row : table)
        if (row.condition == condition)
            return row.meaning;
    return std::nullopt;
}

// The same, with `otherwise` where the table does not name it.
template <typename Meaning, std::size_t N>
constexpr Meaning meaning_of(const std::array<ConditionRow<Meaning>, N>& table, int condition, Meaning otherwise)
{
    return listed_meaning(table, condition).value_or(otherwise);
}

}  // namespace qv
