#include "pcl/typeface_commands.h"

#include <array>
#include <cmath>

#include "base/fatal_error.h"
#include "pcl/number_text.h"
#include "screen/numeric_prompt.h"
#include "screen/prompt_line.h"

namespace qv {

namespace {

// Style, stroke weight and typeface after the height: 4101 is CG Times,
// 4148 Univers.
constexpr std::array<std::string_view, 8> kFontTails{
    "v0s0b4101T", "v0s3b4101T", "v1s0b4101T", "v1s3b4101T",
    "v0s0b4148T", "v0s3b4148T", "v1s0b4148T", "v1s3b4148T",
};

[[noreturn]] void overflow() { throw FatalError(ErrorCode::Overflow, call_sites::kTypeface); }

}  // namespace

std::int16_t vmi_for_point_size(float point_size)
{
    // Rounded to a 32-bit whole number, halves to even.
    const double rounded = std::nearbyint(static_cast<double>(point_size));
    if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0))
        overflow();
    // Integer division truncates towards zero, as the spacing rule wants.
    const double spacing = static_cast<std::int32_t>(rounded) / 3 * 2.0 + 1.0;
    if (spacing < -32768.0 || spacing > 32767.0)
        overflow();
    return static_cast<std::int16_t>(spacing);
}

std::optional<std::string> typeface_command(Console& console, std::string_view key)
{
    if (key.size() != 1 || key.front() < '1' || key.front() > '8')
        return std::nullopt;
    move_to_prompt_line(console);
    const float size = prompt_real(console, "Point Size:");
    if (!(size > 0))
        return std::string();
    // The spacing first: when it fails, nothing has been built.
    const std::int16_t spacing = vmi_for_point_size(size);
    return "\x1B(8U\x1B(s1p" + number_text(size) + std::string(kFontTails[key.front() - '1']) + "\x1B&l" +
           number_text(spacing) + "C";
}

}  // namespace qv
