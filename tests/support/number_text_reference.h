// An independent, slow and exact model of the number text of a real, for the
// tests and the exhaustive check: the stored value's full decimal expansion
// from big-integer arithmetic, then decimal string work on that expansion.
// It shares nothing with pcl/number_text.cpp.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace qv::reference {

// v = 0.digits × 10^exponent, digits without leading or trailing zeros.
struct Expansion {
    std::string digits;
    int exponent = 0;
};

namespace detail {

constexpr std::uint32_t kBase = 1'000'000'000;

// A natural number in base 10^9, least significant limb first; 13 limbs
// hold m·5^149, the largest number a float's expansion needs.
struct Decimal {
    std::array<std::uint32_t, 16> limbs{};
    std::size_t size = 0;
};

inline void multiply(Decimal& number, std::uint32_t factor)
{
    std::uint64_t carry = 0;
    for (std::size_t i = 0; i < number.size; ++i) {
        const std::uint64_t x = std::uint64_t{number.limbs[i]} * factor + carry;
        number.limbs[i] = static_cast<std::uint32_t>(x % kBase);
        carry = x / kBase;
    }
    while (carry != 0) {
        number.limbs.at(number.size++) = static_cast<std::uint32_t>(carry % kBase);
        carry /= kBase;
    }
}

inline void multiply_by_power(Decimal& number, std::uint32_t base, int power)
{
    // Chunks keep each factor below 2^32.
    const int chunk = base == 2 ? 31 : 13;
    std::uint32_t chunk_factor = 1;
    for (int i = 0; i < chunk; ++i)
        chunk_factor *= base;
    for (; power >= chunk; power -= chunk)
        multiply(number, chunk_factor);
    std::uint32_t rest = 1;
    for (int i = 0; i < power; ++i)
        rest *= base;
    multiply(number, rest);
}

inline Decimal from(std::uint64_t value)
{
    Decimal number;
    do {
        number.limbs.at(number.size++) = static_cast<std::uint32_t>(value % kBase);
        value /= kBase;
    } while (value != 0);
    return number;
}

inline std::string digits_of(const Decimal& number)
{
    std::array<char, 9 * 16> text;
    auto out = text.end();
    for (std::size_t i = 0; i < number.size; ++i) {
        std::uint32_t limb = number.limbs[i];
        const bool last = i + 1 == number.size;
        for (int place = 0; place < 9 && (!last || limb != 0); ++place) {
            *--out = static_cast<char>('0' + limb % 10);
            limb /= 10;
        }
    }
    return std::string(out, text.end());
}

// The digits after the point of value·5^64 / 10^64, for value < 2^64: the
// decimal expansion of value·2^-64.
inline std::string fraction_of_pow2_64(std::uint64_t value)
{
    Decimal number = from(value);
    multiply_by_power(number, 5, 64);
    const std::string digits = digits_of(number);
    return std::string(64 - digits.size(), '0') + digits;
}

// 922·2^-64, added to the scaled value before its 16 digits are cut.
inline const std::string& nudge()
{
    static const std::string digits = fraction_of_pow2_64(922);
    return digits;
}

// 1/2 - 922·10^7·2^-64 in units of the 7th digit: a remainder from here up to
// 1/2 rounds up in the 16-digit figure though the value is below half-way.
inline const std::string& raised_from()
{
    static const std::string digits = fraction_of_pow2_64((std::uint64_t{1} << 63) - 9'220'000'000u);
    return digits;
}

// Compares two digit strings after the point.
inline int compare_fractions(std::string a, std::string b)
{
    const std::size_t size = std::max(a.size(), b.size());
    a.resize(size, '0');
    b.resize(size, '0');
    return a.compare(b);
}

// a + b for digits after the point; true in .first when the sum reaches 1.
inline std::pair<bool, std::string> add_fractions(std::string a, std::string b)
{
    const std::size_t size = std::max(a.size(), b.size());
    a.resize(size, '0');
    b.resize(size, '0');
    std::string sum(size, '0');
    int carry = 0;
    for (std::size_t i = size; i-- > 0;) {
        const int digit = (a[i] - '0') + (b[i] - '0') + carry;
        sum[i] = static_cast<char>('0' + digit % 10);
        carry = digit / 10;
    }
    return {carry != 0, sum};
}

inline void strip_trailing_zeros(std::string& digits, int& q)
{
    while (digits.size() > 1 && digits.back() == '0') {
        digits.pop_back();
        ++q;
    }
}

// The digits cut to 7 and raised by one unit when raise is set.
inline std::string seven_digit_text(const Expansion& x, bool raise);

}  // namespace detail

// The exact decimal expansion of a positive finite single-precision value.
inline Expansion expand(float magnitude)
{
    const auto bits = std::bit_cast<std::uint32_t>(magnitude);
    const std::uint32_t field = (bits >> 23) & 0xFF;
    std::uint32_t significand = bits & 0x7FFFFF;
    int power = -149;
    if (field != 0) {
        significand |= 0x800000;
        power = static_cast<int>(field) - 150;
    }
    detail::Decimal number = detail::from(significand);
    int places = 0;  // value = number / 10^places
    if (power >= 0) {
        detail::multiply_by_power(number, 2, power);
    } else {
        detail::multiply_by_power(number, 5, -power);  // m·2^-k = m·5^k / 10^k
        places = -power;
    }
    Expansion x{detail::digits_of(number), 0};
    x.exponent = static_cast<int>(x.digits.size()) - places;
    while (x.digits.back() == '0')
        x.digits.pop_back();
    return x;
}

// D × 10^q laid out in fixed form (at most seven places each side of the
// point) or in exponent form.
inline std::string layout(const std::string& d, int q)
{
    const int n = static_cast<int>(d.size());
    std::string text;
    if (q + n <= 7 && q >= -7) {
        if (q >= 0) {
            text.append(d).append(q, '0');
        } else if (q + n > 0) {
            text.append(d, 0, q + n).append(1, '.').append(d, q + n);
        } else {
            text.append(1, '.').append(-(q + n), '0').append(d);
        }
        return text;
    }
    text.append(d, 0, 1);
    if (n > 1)
        text.append(1, '.').append(d, 1);
    const int p = q + n - 1;
    const std::string magnitude = std::to_string(p < 0 ? -p : p);
    text += p < 0 ? "E-" : "E+";
    if (magnitude.size() < 2)
        text += '0';
    return text + magnitude;
}

// The stored value rounded to 7 significant digits, half-way away from zero.
inline std::string rounded_text(const Expansion& x)
{
    const bool up = x.digits.size() > 7 && x.digits[7] >= '5';
    return detail::seven_digit_text(x, up);
}

// The 7 digits cut and raised by one unit in the last place.
inline std::string raised_text(const Expansion& x) { return detail::seven_digit_text(x, true); }

// The remainder after 7 digits lies below a half-way point by less than
// 922·2^-64 of the leading digit's unit.
inline bool just_below_half_way(const Expansion& x)
{
    if (x.digits.size() <= 7 || x.digits[7] >= '5')
        return false;
    return detail::compare_fractions(x.digits.substr(7), detail::raised_from()) >= 0;
}

// The rule step by step: the 16-digit figure of v·10^-E + 922·2^-64, cut off,
// then reduced to 7 digits at its 8th.
inline std::string literal_text(const Expansion& x)
{
    int e = x.exponent;
    auto [reaches_one, g] = detail::add_fractions(x.digits, detail::nudge());
    if (reaches_one) {
        ++e;
        std::tie(reaches_one, g) = detail::add_fractions(std::string(1, '0').append(x.digits), detail::nudge());
    }
    std::string d = g.substr(0, 16);
    while (d.back() == '0')
        d.pop_back();
    int q = e - static_cast<int>(d.size());
    if (d.size() > 7) {
        const char eighth = d[7];
        q += static_cast<int>(d.size()) - 7;
        d.resize(7);
        if (eighth >= '5') {
            for (;;) {
                if (d.back() != '9') {
                    ++d.back();
                    break;
                }
                d.pop_back();
                ++q;
                if (d.empty()) {
                    d.assign(1, '1');
                    break;
                }
            }
        }
        detail::strip_trailing_zeros(d, q);
    }
    return layout(d, q);
}

inline std::string detail::seven_digit_text(const Expansion& x, bool raise)
{
    if (x.digits.size() <= 7)
        return layout(x.digits, x.exponent - static_cast<int>(x.digits.size()));
    std::string d = x.digits.substr(0, 7);
    int q = x.exponent - 7;
    if (raise) {
        std::size_t i = 7;
        while (i > 0 && d[i - 1] == '9')
            d[--i] = '0';
        if (i == 0) {
            d.assign(1, '1');  // 9999999 + 1
            q += 7;
        } else {
            ++d[i - 1];
        }
    }
    strip_trailing_zeros(d, q);
    return layout(d, q);
}

}  // namespace qv::reference
