#include "pcl/numeric_commands.h"

#include <array>

#include "pcl/number_text.h"
#include "screen/numeric_prompt.h"
#include "screen/prompt_line.h"

namespace qv {

namespace {

struct NumericSetting {
    char key;
    std::string_view prompt;
    std::string_view prefix;  // after ESC
    char suffix;
};

constexpr std::array<NumericSetting, 5> kNumericSettings{{
    {'I', "Left Margin (Column):", "&a", 'L'},
    {'J', "Right Margin (Column):", "&a", 'M'},
    {'K', "Top Margin (Line):", "&l", 'E'},
    {'L', "Page Length (Lines):", "&l", 'P'},
    {'R', "Number Of Copies:", "&l", 'X'},
}};

}  // namespace

std::optional<std::string> numeric_command(Console& console, std::string_view key)
{
    for (const NumericSetting& setting : kNumericSettings) {
        if (key.size() != 1 || key.front() != setting.key)
            continue;
        move_to_prompt_line(console);
        const std::int16_t answer = prompt_integer(console, setting.prompt);
        if (answer <= 0)
            return std::string();
        return "\x1B" + std::string(setting.prefix) + number_text(answer) + setting.suffix;
    }
    return std::nullopt;
}

}  // namespace qv
