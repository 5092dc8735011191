// A table of what each condition the host reports by number means (an
// errno, a name lookup's answer, a spooler's status), and its one lookup:
// every such table of the ports is of this form.
#pragma once

#include <array>
#include <cstddef>

namespace qv {

template <typename Meaning>
struct ConditionRow {
    int condition;
    Meaning meaning;
};

// What the table says the condition means; `otherwise` where it does not
// name it.
template <typename Meaning, std::size_t N>
constexpr Meaning meaning_of(const std::array<ConditionRow<Meaning>, N>& table, int condition, Meaning otherwise)
{
    for (const ConditionRow<Meaning>& row : table)
        if (row.condition == condition)
            return row.meaning;
    return otherwise;
}

}  // namespace qv
