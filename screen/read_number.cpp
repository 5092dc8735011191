#include "screen/read_number.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "base/ascii_text.h"

namespace qv {

namespace {

using Outcome = NumberReading::Outcome;

constexpr int kMaxExponentDigits = 32767;
constexpr std::size_t kSignificantDigits = 18;
// Magnitudes from here on round past the largest single-precision value.
constexpr double kSingleOverflow = 3.4028235677973366e+38;

// A number as read off the line, before it meets the kind asked for.
struct ScannedNumber {
    double value = 0;
    bool too_large = false;  // decimal only: at or past the largest double
    bool plain_whole = false;
    bool sixteen_bit_reading = false;  // a hex or octal result of 0 to 65535
};

class LineReader {
public:
    explicit LineReader(std::string_view line) : line_(line) {}

    bool at_end() const { return pos_ >= line_.size(); }
    char peek() const { return at_end() ? '\0' : line_[pos_]; }
    void advance() { ++pos_; }
    void skip_spaces()
    {
        while (peek() == ' ')
            advance();
    }
    // The next character that is not a space, for reading inside a decimal
    // number, where spaces do not count.
    char peek_past_spaces()
    {
        skip_spaces();
        return peek();
    }

private:
    std::string_view line_;
    std::size_t pos_ = 0;
};

// The nearest double to digits × 10^exponent, or nullopt when that is at
// or past the largest double.
std::optional<double> nearest_double(const std::string& digits, long exponent)
{
    if (digits.empty())
        return 0.0;
    const std::string text = digits + "e" + std::to_string(exponent);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error == std::errc::result_out_of_range)
        return exponent > 0 ? std::nullopt : std::optional<double>(0.0);
    if (value >= std::numeric_limits<double>::max())
        return std::nullopt;
    return value;
}

ScannedNumber scan_decimal(LineReader& in)
{
    bool negative = false;
    if (const char sign = in.peek_past_spaces(); sign == '+' || sign == '-') {
        negative = sign == '-';
        in.advance();
    }

    std::string significant;  // at most 18 digits from the first non-zero one
    long exponent = 0;        // power of ten that the significant digits carry
    bool any_digit = false;
    bool point = false;
    for (;;) {
        const char c = in.peek_past_spaces();
        if (is_ascii_digit(c)) {
            any_digit = true;
            if (significant.empty() && c == '0') {
                if (point)
                    --exponent;
            } else if (significant.size() < kSignificantDigits) {
                significant += c;
                if (point)
                    --exponent;
            } else if (!point) {
                ++exponent;  // read as a zero: counts for the size only
            }
            in.advance();
        } else if (c == '.') {
            if (point) {
                // A second point ends the number, and belongs to it only
                // when no digit came before it.
                if (!any_digit)
                    in.advance();
                break;
            }
            point = true;
            in.advance();
        } else {
            break;
        }
    }

    bool exponent_letter = false;
    if (const char letter = ascii_upper(in.peek_past_spaces()); letter == 'E' || letter == 'D') {
        exponent_letter = true;
        in.advance();
        bool exponent_negative = false;
        if (const char sign = in.peek_past_spaces(); sign == '+' || sign == '-') {
            exponent_negative = sign == '-';
            in.advance();
        }
        long written = 0;
        while (is_ascii_digit(in.peek_past_spaces())) {
            written = std::min<long>(written * 10 + (in.peek() - '0'), kMaxExponentDigits);
            in.advance();
        }
        exponent += exponent_negative ? -written : written;
    }
    in.skip_spaces();

    ScannedNumber number;
    if (!any_digit)
        return number;  // no digit before the exponent: 0, whatever else
    const std::optional<double> magnitude = nearest_double(significant, exponent);
    if (!magnitude) {
        number.too_large = true;
        return number;
    }
    number.value = negative ? -*magnitude : *magnitude;
    number.plain_whole = !point && !exponent_letter && number.value >= -2147483648.0 &&
                         number.value <= 2147483647.0;
    return number;
}

int digit_value(char c)
{
    c = ascii_upper(c);
    if (is_ascii_digit(c))
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 99;
}

// After the "&": &H hexadecimal, &O octal, "&" with anything else octal
// from that character on. No spaces inside.
ScannedNumber scan_based(LineReader& in)
{
    int base = 8;
    if (const char prefix = ascii_upper(in.peek()); prefix == 'H' || prefix == 'O') {
        base = prefix == 'H' ? 16 : 8;
        in.advance();
    }
    bool negative = false;
    if (in.peek() == '+' || in.peek() == '-') {
        negative = in.peek() == '-';
        in.advance();
    }
    // Past 32 bits the magnitude is kept at its full value as a double.
    double magnitude = 0;
    while (!in.at_end() && digit_value(in.peek()) < base) {
        magnitude = magnitude * base + digit_value(in.peek());
        in.advance();
    }

    ScannedNumber number;
    constexpr double kTwo31 = 2147483648.0;
    constexpr double kTwo32 = 4294967296.0;
    if (magnitude >= kTwo32) {
        number.value = negative ? -magnitude : magnitude;
        return number;
    }
    const auto bits = static_cast<std::int64_t>(magnitude);
    const std::int64_t result = negative ? -bits : bits;
    number.plain_whole = magnitude < kTwo31 || (negative && magnitude == kTwo31);
    number.sixteen_bit_reading = result >= 0 && result <= 65535;
    number.value = static_cast<std::int32_t>(static_cast<std::uint32_t>(result));
    return number;
}

std::optional<double> as_kind(const ScannedNumber& number, NumberKind kind)
{
    if (number.too_large)
        return std::nullopt;
    if (kind == NumberKind::Integer) {
        const double rounded = number.plain_whole ? number.value : std::nearbyint(number.value);
        if (rounded < -32768.0 || rounded > 32767.0)
            return std::nullopt;
        return rounded;
    }
    if (std::fabs(number.value) >= kSingleOverflow)
        return std::nullopt;
    return static_cast<double>(static_cast<float>(number.value));
}

}  // namespace

NumberReading read_number(std::string_view line, NumberKind kind)
{
    LineReader in(line);
    in.skip_spaces();
    ScannedNumber number;
    if (in.peek() == '&') {
        in.advance();
        number = scan_based(in);
    } else {
        number = scan_decimal(in);
    }

    const char mark = in.peek();
    if (mark == '%' || mark == '&' || mark == '!' || mark == '#')
        in.advance();
    if (number.sixteen_bit_reading && mark != '&')
        number.value = static_cast<std::int16_t>(static_cast<std::uint16_t>(number.value));
    if (mark == '%' && (!number.plain_whole || number.value < -32768 || number.value > 32767))
        return {Outcome::TypeMismatch, 0};
    if (mark == '&' && !number.plain_whole)
        return {Outcome::TypeMismatch, 0};

    const std::optional<double> value = as_kind(number, kind);
    if (!value)
        return {Outcome::Overflow, 0};

    in.skip_spaces();
    if (!in.at_end())
        return {Outcome::RedoFromStart, 0};
    return {Outcome::Value, *value};
}

}  // namespace qv
