// Text as the program reads it: bytes, where only a to z have a case and
// only 0 to 9 are digits, whatever the locale says.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qv {

// The byte with a to z made A to Z; every other byte kept.
constexpr char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// 0 to 9, whatever the locale counts as a digit.
constexpr bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// Space, tab, CR or LF: what printers pad their answers with.
constexpr bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
// The text without the blanks at either end.
std::string_view trimmed(std::string_view text);

// A copy with the bytes "a" to "z" made "A" to "Z"; every other byte kept.
std::string upper_case(std::string_view text);

// Equal once a to z and A to Z are taken as the same.
bool equal_ignoring_case(std::string_view a, std::string_view b);

// A small whole number written as decimal digits alone (no sign, no
// spaces), from 0 to largest; nothing for anything else. Leading zeros
// count as digits: more of them than largest has is refused, as a longer
// number would be.
std::optional<unsigned> decimal_number(std::string_view digits, unsigned largest);
// The same from 1 to largest.
std::optional<unsigned> positive_decimal(std::string_view digits, unsigned largest);

}  // namespace qv
