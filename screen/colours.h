// The colour pairs the menu screen is painted in.
#pragma once

#include <cstdint>

namespace qv {

struct ColourPair {
    std::int16_t foreground;
    std::int16_t background;
    bool operator==(const ColourPair&) const = default;
};

inline constexpr ColourPair kMenuColours{14, 1};        // yellow on blue
inline constexpr ColourPair kMonochromeColours{7, 0};   // grey on black

}  // namespace qv
