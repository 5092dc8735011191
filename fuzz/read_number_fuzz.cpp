// read_number on any line, at both prompts. A returned integer lies in
// -32768..32767 and is whole; a returned real is finite and exactly a
// single-precision value; a failure carries no value. The two prompts agree
// on everything but the range; spaces around the answer change nothing; and
// a plain decimal whole number keeps its exact value.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "fuzz/fuzz_input.h"
#include "screen/read_number.h"

namespace {

using qv::NumberKind;
using qv::NumberReading;
using qv::read_number;
using qv::fuzz::require;
using qv::fuzz::visible;
using Outcome = NumberReading::Outcome;

std::string describe(std::string_view line, const NumberReading& reading)
{
    static constexpr const char* kNames[] = {"Value", "Overflow", "TypeMismatch", "RedoFromStart"};
    const auto outcome = static_cast<int>(reading.outcome);
    std::string text = "line \"" + visible(line) + "\" gave ";
    text += outcome >= 0 && outcome < 4 ? kNames[outcome] : "an unknown outcome";
    char value[64];
    std::snprintf(value, sizeof value, " %.17g", reading.value);
    return text + value;
}

void check_reading(std::string_view line, NumberKind kind, const NumberReading& reading)
{
    const auto what = [&] { return describe(line, reading); };
    require(reading.outcome == Outcome::Value || reading.outcome == Outcome::Overflow ||
                reading.outcome == Outcome::TypeMismatch || reading.outcome == Outcome::RedoFromStart,
            "one of the four outcomes", what);
    if (reading.outcome != Outcome::Value) {
        require(reading.value == 0, "a failure carries no value", what);
        return;
    }
    const double v = reading.value;
    require(std::isfinite(v), "a value is finite", what);
    if (kind == NumberKind::Integer) {
        require(v >= -32768 && v <= 32767, "an integer lies in -32768..32767", what);
        require(v == std::trunc(v), "an integer is whole", what);
    } else {
        require(static_cast<double>(static_cast<float>(v)) == v, "a real is a single-precision value", what);
    }
}

// The value of a line that is only an optionally signed run of decimal
// digits (spaces anywhere), when it has at most 18 significant digits.
std::optional<long long> plain_whole_number(std::string_view line)
{
    std::string digits;
    bool negative = false;
    bool sign_allowed = true;
    for (const char c : line) {
        if (c == ' ')
            continue;
        if ((c == '+' || c == '-') && sign_allowed) {
            negative = c == '-';
        } else if (c >= '0' && c <= '9') {
            if (!(digits.empty() && c == '0'))
                digits += c;
        } else {
            return std::nullopt;
        }
        sign_allowed = false;
    }
    // A sign alone is no number of this kind; nor is a line without digits.
    bool any_digit = false;
    for (const char c : line)
        any_digit = any_digit || (c >= '0' && c <= '9');
    if (!any_digit || digits.size() > 18)
        return std::nullopt;
    const long long magnitude = digits.empty() ? 0 : std::strtoll(digits.c_str(), nullptr, 10);
    return negative ? -magnitude : magnitude;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string line(reinterpret_cast<const char*>(data), size);
    const NumberReading integer = read_number(line, NumberKind::Integer);
    const NumberReading real = read_number(line, NumberKind::Real);
    check_reading(line, NumberKind::Integer, integer);
    check_reading(line, NumberKind::Real, real);

    // Only the range depends on the kind.
    const auto both = [&] { return describe(line, integer) + "; at the real prompt " + describe(line, real); };
    require((integer.outcome == Outcome::TypeMismatch) == (real.outcome == Outcome::TypeMismatch),
            "a type mark is judged alike at both prompts", both);
    if (integer.outcome == Outcome::Value) {
        require(real.outcome == Outcome::Value, "an integer answer is a real answer too", both);
        require(std::fabs(real.value - integer.value) <= 0.5 + 1.0 / 512,
                "the integer is the real rounded", both);
    }
    if (real.outcome == Outcome::Overflow)
        require(integer.outcome == Outcome::Overflow, "too large for a real is too large for an integer", both);
    if (real.outcome == Outcome::Value && integer.outcome != Outcome::Value)
        require(integer.outcome == Outcome::Overflow, "a real answer fails at the integer prompt by range only",
                both);

    // Spaces around the answer change nothing.
    const std::string padded = "  " + line + " ";
    const NumberReading padded_integer = read_number(padded, NumberKind::Integer);
    const NumberReading padded_real = read_number(padded, NumberKind::Real);
    require(padded_integer == integer, "spaces around the answer are ignored",
            [&] { return describe(padded, padded_integer) + " but " + describe(line, integer); });
    require(padded_real == real, "spaces around the answer are ignored",
            [&] { return describe(padded, padded_real) + " but " + describe(line, real); });

    if (const auto whole = plain_whole_number(line)) {
        const long long n = *whole;
        if (n >= -32768 && n <= 32767) {
            require(integer.outcome == Outcome::Value && integer.value == static_cast<double>(n),
                    "a whole number in range is taken exactly", both);
        } else {
            require(integer.outcome == Outcome::Overflow, "a whole number out of range overflows", both);
        }
        // Nearest double, then nearest single-precision value.
        const double expected = static_cast<float>(static_cast<double>(n));
        require(real.outcome == Outcome::Value && real.value == expected,
                "a whole number is the nearest real", both);
        if (n >= -(1 << 24) && n <= (1 << 24))
            require(real.value == static_cast<double>(n), "a whole number up to 2^24 is exact as a real", both);
    }
    return 0;
}
