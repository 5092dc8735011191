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

const NumericSetting* numeric_setting(std::string_view key)
{
    for (const NumericSetting& setting : kNumericSettings)
        if (key.size() == 1 && key.front() == setting.key)
            return &setting;
    return nullptr;
}

}  // namespace

std::optional<std::int16_t> ask_numeric_answer(Console& console, std::string_view key)
{
    const NumericSetting* setting = numeric_setting(key);
    if (!setting)
        return std::nullopt;
    move_to_prompt_line(console);
    return prompt_integer(console, setting->prompt);
}

std::optional<std::string> numeric_command(Console& console, std::string_view key)
{
    const NumericSetting* setting = numeric_setting(key);
    const std::optional<std::int16_t> answer = ask_numeric_answer(console, key);
    if (!setting || !answer)
        return std::nullopt;
    if (*answer <= 0)
        return std::string();
    return "\x1B" + std::string(setting->prefix) + number_text(*answer) + setting->suffix;
}

}  // namespace qv
