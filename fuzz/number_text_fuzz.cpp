// number_text for any single-precision value (four bytes of bit pattern)
// and any 16-bit integer (its first two bytes). The text is at most 13
// characters of "0-9-.E+", never starts with a space or "+", has no zero
// in front of the point and no trailing zero or point; and reading it back
// at the real prompt gives the stored value rounded to 7 significant digits,
// half-way away from zero. Below 1E-05 and from 1E+19 on, a value a hair
// under a half-way point may round either way.

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/fuzz_input.h"
#include "pcl/number_text.h"
#include "screen/read_number.h"

namespace {

using qv::NumberKind;
using qv::NumberReading;
using qv::fuzz::require;

std::string describe(float value, const std::string& text)
{
    char out[128];
    std::snprintf(out, sizeof out, "value %.9g (bits %08X) gave \"%s\"", static_cast<double>(value),
                  std::bit_cast<std::uint32_t>(value), text.c_str());
    return out;
}

template <typename What>
void check_form(const std::string& text, const What& what, std::size_t longest)
{
    require(!text.empty() && text.size() <= longest, "the text is 1 to 13 characters", what);
    require(text.find_first_not_of("0123456789-.E+") == std::string::npos, "only 0-9 - . E +", what);
    require(text.front() != ' ' && text.front() != '+', "no leading space or plus", what);
    const std::string mantissa = text.substr(0, text.find('E'));
    require(mantissa.rfind("0.", 0) != 0 && mantissa.rfind("-0.", 0) != 0, "no zero before the point", what);
    if (mantissa.find('.') != std::string::npos)
        require(mantissa.back() != '0' && mantissa.back() != '.', "no trailing zero or point", what);
    if (const auto e = text.find('E'); e != std::string::npos) {
        const std::string exponent = text.substr(e + 1);
        require(exponent.size() == 3 && (exponent[0] == '+' || exponent[0] == '-') &&
                    exponent.find_first_not_of("0123456789", 1) == std::string::npos,
                "an exponent is a sign and two digits", what);
    }
}

// The single-precision value read from D·10^q, as the real prompt reads it:
// the nearest double, then the nearest single.
double read_back(long long digits, int exponent)
{
    char text[64];
    std::snprintf(text, sizeof text, "%llde%d", digits, exponent);
    return static_cast<float>(std::strtod(text, nullptr));
}

void check_real(float value)
{
    const std::string text = qv::number_text(value);
    const auto what = [&] { return describe(value, text); };
    check_form(text, what, 13);
    require((text.front() == '-') == (value < 0), "a minus sign exactly for a negative value", what);

    const NumberReading reading = qv::read_number(text, NumberKind::Real);
    require(reading.outcome == NumberReading::Outcome::Value, "the text reads back as a number", what);
    if (value == 0) {
        require(text == "0", "zero is 0", what);
        return;
    }

    // The exact decimal expansion of the stored value: glibc prints every
    // digit, and no float needs more than 112 significant ones.
    const double magnitude = std::fabs(static_cast<double>(value));
    char exact[200];
    std::snprintf(exact, sizeof exact, "%.150e", magnitude);
    std::string digits(1, exact[0]);
    digits += std::string(exact + 2, 150);
    const int point = std::atoi(std::strchr(exact, 'e') + 1);  // value = d.ddd × 10^point

    const long long kept = std::atoll(digits.substr(0, 7).c_str());
    const int q = point - 6;
    const std::string dropped = digits.substr(7);
    const double sign = value < 0 ? -1 : 1;
    const double down = sign * read_back(kept, q);
    const double up = sign * read_back(kept + 1, q);
    const double nearest = dropped[0] >= '5' ? up : down;
    // Within 922·2^-64 of a unit of the 16th digit under a half-way point.
    const bool hair_under_half = dropped.compare(0, 8, "49999999") == 0;
    const bool inside = magnitude >= 1e-5 && magnitude < 1e19;
    if (inside || !hair_under_half) {
        require(reading.value == nearest, "the text is the value rounded to 7 digits", what);
    } else {
        require(reading.value == down || reading.value == up, "the text is the value rounded to 7 digits",
                what);
    }
}

void check_integer(std::int16_t value)
{
    const std::string text = qv::number_text(value);
    const auto what = [&] { return "integer " + std::to_string(value) + " gave \"" + text + "\""; };
    check_form(text, what, 6);
    require(text == std::to_string(value), "an integer is its decimal digits", what);
    const NumberReading reading = qv::read_number(text, NumberKind::Integer);
    require(reading.outcome == NumberReading::Outcome::Value && reading.value == value,
            "an integer text reads back as itself", what);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::uint8_t bytes[4] = {};
    std::memcpy(bytes, data, size < 4 ? size : 4);
    std::uint32_t bits = 0;
    std::memcpy(&bits, bytes, 4);

    check_integer(static_cast<std::int16_t>(bits & 0xFFFF));
    const float value = std::bit_cast<float>(bits);
    if (std::isfinite(value))
        check_real(value);
    return 0;
}
