// The digit keys 1 to 8: CG Times or Univers at a typed point size, with
// the line spacing to match.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "screen/console.h"

namespace qv {

// The command for a key, empty when the size is refused, or nothing when
// the key is not one of these.
std::optional<std::string> typeface_command(Console& console, std::string_view key);

// 2 × (round(p) div 3) + 1 forty-eighths of an inch. Throws FatalError
// "Overflow" when that does not fit 16 bits.
std::int16_t vmi_for_point_size(float point_size);

}  // namespace qv
