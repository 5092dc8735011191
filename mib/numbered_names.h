// The MIBs' enumerations that count from 1, read as words: a value the
// MIB does not define is named by its number ("status 7").
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qv {

template <std::size_t N>
std::string numbered_name(const std::string_view (&names)[N], std::int64_t value, std::string_view unnamed)
{
    if (value >= 1 && value <= static_cast<std::int64_t>(N))
        return std::string(names[value - 1]);
    return std::string(unnamed) + " " + std::to_string(value);
}

}  // namespace qv
