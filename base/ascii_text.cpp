#include "base/ascii_text.h"

#include <algorithm>

namespace qv {

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && is_blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string upper_case(std::string_view text)
{
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(), ascii_upper);
    return result;
}

bool equal_ignoring_case(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return ascii_upper(x) == ascii_upper(y); });
}

std::optional<unsigned> decimal_number(std::string_view digits, unsigned largest)
{
    const std::size_t most_digits = std::to_string(largest).size();
    if (digits.empty() || digits.size() > most_digits)
        return std::nullopt;
    unsigned long value = 0;
    for (char c : digits) {
        if (!is_ascii_digit(c))
            return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value > largest)
        return std::nullopt;
    return static_cast<unsigned>(value);
}

std::optional<unsigned> positive_decimal(std::string_view digits, unsigned largest)
{
    const std::optional<unsigned> value = decimal_number(digits, largest);
    if (value == 0u)
        return std::nullopt;
    return value;
}

}  // namespace qv
