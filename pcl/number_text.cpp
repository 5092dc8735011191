#include "pcl/number_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <compare>
#include <cstring>

namespace qv {

namespace {

// For 10^(E-1) <= v < 10^E the seven digits of the text are
// floor(v·10^(7-E) + 1/2 + 922·10^7·2^-64): adding 922·2^-64 to v·10^-E,
// cutting 16 digits and rounding at the 8th comes to exactly that, so the 16
// digits are never formed.  The product is exact when 10^(7-E) is a whole
// number; for 10^-t it may be 2^-64 of a unit high, which is checked exactly
// in the one case where it would change the rounding.

using u32 = std::uint32_t;
using u64 = std::uint64_t;
using u128 = unsigned __int128;

// 10^j as c·2^exponent with c in [2^127, 2^128): exact for j >= 0 (5^j fits
// 128 bits up to j = 55), rounded up for j < 0.
struct PowerOfTen {
    u128 c;
    int exponent;
};

constexpr int kLowestPower = -45;
constexpr int kHighestPower = 51;  // 10^(7-E) for the smallest subnormal, E = -44

constexpr int bit_length(u128 x)
{
    const u64 high = static_cast<u64>(x >> 64);
    return high != 0 ? 128 - std::countl_zero(high) : 64 - std::countl_zero(static_cast<u64>(x));
}

constexpr PowerOfTen power_of_ten(int j)
{
    const int t = j < 0 ? -j : j;
    u128 five = 1;
    for (int i = 0; i < t; ++i)
        five *= 5;
    const int bits = bit_length(five);
    if (j >= 0)
        return {five << (128 - bits), j - (128 - bits)};
    // 10^-t = 2^-t / 5^t; 2^(127+bits) / 5^t lies strictly inside (2^127, 2^128).
    const int width = 127 + bits;
    u128 quotient = 0;
    u128 remainder = 1;
    for (int i = 0; i < width; ++i) {
        remainder <<= 1;
        quotient <<= 1;
        if (remainder >= five) {
            remainder -= five;
            quotient |= 1;
        }
    }
    if (remainder != 0)
        ++quotient;
    return {quotient, -width - t};
}

constexpr auto kPowersOfTen = [] {
    std::array<PowerOfTen, kHighestPower - kLowestPower + 1> table{};
    for (int j = kLowestPower; j <= kHighestPower; ++j)
        table[j - kLowestPower] = power_of_ten(j);
    return table;
}();

constexpr const PowerOfTen& power(int j) { return kPowersOfTen[j - kLowestPower]; }

// Bit pattern of the least single-precision value >= 10^j (infinity's pattern
// past the largest finite).  Positive floats order like their patterns, so
// v >= 10^j is one integer comparison.
constexpr u32 least_float_at_or_above(int j)
{
    const PowerOfTen& p = power(j);
    const int top = p.exponent + 127;  // 2^top <= 10^j < 2^(top+1)
    if (top > 127)
        return 0x7F800000;
    const int unit = std::max(top, -126) - 23;  // exponent of the last mantissa place
    const int dropped = unit - p.exponent;
    if (dropped >= 128)
        return 1;
    const u128 kept = p.c >> dropped;
    const bool rest = (p.c & ((u128{1} << dropped) - 1)) != 0;
    const u32 mantissa = static_cast<u32>(kept) + (rest ? 1 : 0);
    if (top < -126)
        return mantissa;  // subnormal; 2^23 here is already the smallest normal's pattern
    return (static_cast<u32>(top + 127) << 23) + mantissa - (u32{1} << 23);
}

constexpr int kLowestThreshold = -45;
constexpr int kHighestThreshold = 40;

constexpr auto kThresholds = [] {
    std::array<u32, kHighestThreshold - kLowestThreshold + 1> table{};
    for (int j = kLowestThreshold; j <= kHighestThreshold; ++j)
        table[j - kLowestThreshold] = least_float_at_or_above(j);
    return table;
}();

constexpr u32 threshold(int j) { return kThresholds[j - kLowestThreshold]; }

static_assert(threshold(0) == 0x3F800000 && threshold(1) == 0x41200000 &&
              threshold(7) == 0x4B189680 && threshold(39) == 0x7F800000);

// floor(b·log10 2) for the binary exponents of single precision.
constexpr int floor_log10_pow2(int b) { return (b * 78913) >> 18; }

// 2^b lies in [10^k, 10^(k+2)) for k = floor_log10_pow2(b), so the decimal
// exponent is settled by one threshold.  Checked here for every binade.
constexpr bool binades_bracketed()
{
    for (int b = -149; b <= 127; ++b) {
        const int k = floor_log10_pow2(b);
        const u32 lowest = b >= -126 ? static_cast<u32>(b + 127) << 23 : u32{1} << (b + 149);
        const u32 highest = b >= -126 ? lowest | 0x7FFFFF : (lowest << 1) - 1;
        if (lowest < threshold(k) || highest >= threshold(k + 2))
            return false;
    }
    return true;
}
static_assert(binades_bracketed());

struct U192 {
    u64 high;
    u64 middle;
    u64 low;
    auto operator<=>(const U192&) const = default;
};

// a·b for a < 2^88, b < 2^75.
U192 multiply(u128 a, u128 b)
{
    const u64 a0 = static_cast<u64>(a), a1 = static_cast<u64>(a >> 64);
    const u64 b0 = static_cast<u64>(b), b1 = static_cast<u64>(b >> 64);
    const u128 low = u128{a0} * b0;
    const u128 middle = (low >> 64) + u128{a0} * b1 + u128{a1} * b0 + ((u128{a1} * b1) << 64);
    return {static_cast<u64>(middle >> 64), static_cast<u64>(middle), static_cast<u64>(low)};
}

// m·2^k for m < 2^32 and m·2^k < 2^192.
U192 shifted(u64 m, int k)
{
    std::array<u64, 4> limbs{};
    const u128 part = u128{m} << (k % 64);
    limbs[k / 64] = static_cast<u64>(part);
    limbs[k / 64 + 1] = static_cast<u64>(part >> 64);
    return {limbs[2], limbs[1], limbs[0]};
}

// A figure's fractional part, in units of 2^-64, from which it rounds up.
constexpr u64 kRoundUpFrom = (u64{1} << 63) - 9220000000u;

// floor(m·2^e·10^scale + 1/2 + 922·10^7·2^-64) for m in [2^31, 2^32) and a
// product in [10^6, 10^7).
u64 rounded_figure(u64 m, int e, int scale)
{
    const PowerOfTen& p = power(scale);
    // m·c < 2^160; its bits below 2^64 lie under the 2^-64 place and are dropped.
    const u128 high = u128{m} * static_cast<u64>(p.c >> 64) +
                      ((u128{m} * static_cast<u64>(p.c)) >> 64);
    const int shift = -(e + p.exponent + 128);  // 7 to 12
    u128 figure = high >> shift;  // floor(product·2^64), or 1 above for a rounded-up power
    if (scale < 0 && static_cast<u64>(figure) == kRoundUpFrom) {
        // Being 1 too high would flip the rounding: decide exactly whether
        // figure <= m·2^(e+64) / 10^t, that is figure·5^t <= m·2^(e+64-t).
        const int t = -scale;
        u128 five = 1;
        for (int i = 0; i < t; ++i)
            five *= 5;
        if (multiply(figure, five) > shifted(m, e + 64 - t))
            --figure;
    }
    return static_cast<u64>((figure + (u128{1} << 63) + 9220000000u) >> 64);
}

// The 8 decimal digits of n < 10^8, one per byte, the first in the lowest
// byte: both halves of four digits, then pairs, then single digits, are split
// at once in the lanes of one 64-bit word.
constexpr u64 decimal_bytes(u32 n)
{
    u64 x = n / 10000;
    x |= static_cast<u64>(n % 10000) << 32;
    u64 t = ((x * 10486) >> 20) & 0x0000007F0000007F;  // lane / 100
    x = t | ((x - t * 100) << 16);
    t = ((x * 103) >> 10) & 0x000F000F000F000F;  // lane / 10
    return t | ((x - t * 10) << 8);
}

static_assert(decimal_bytes(12345678) == 0x0807060504030201);
static_assert(decimal_bytes(90000009) == 0x0900000000000009);

// The lowest n bytes of x, n < 8.
constexpr u64 low_bytes(u64 x, int n) { return x & ((u64{1} << (8 * n)) - 1); }

// A text of at most 16 characters, the first in the lowest byte.
struct Text {
    u128 bytes;
    int size;
};

Text real_text(float value)
{
    const u32 bits = std::bit_cast<u32>(value);
    u32 magnitude = bits & 0x7FFFFFFF;
    // Infinity and NaN never reach here from a command; write what keeps a
    // command well-formed: infinity as the largest finite value, NaN as 0.
    if (magnitude == 0x7F800000)
        magnitude = 0x7F7FFFFF;
    if (magnitude == 0 || magnitude > 0x7F800000)
        return {'0', 1};  // both zeros, without a sign

    const u32 field = magnitude >> 23;
    u64 m = magnitude & 0x7FFFFF;
    int e = 0;
    if (field != 0) {
        m |= 0x800000;
        e = static_cast<int>(field) - 150;
    } else {
        e = -149;
    }
    const int lift = std::countl_zero(static_cast<u32>(m));
    m <<= lift;  // into [2^31, 2^32)
    e -= lift;

    // 10^(E-1) <= v < 10^E
    const int k = floor_log10_pow2(e + 31);
    int exponent = k + 1 + (magnitude >= threshold(k + 1) ? 1 : 0);

    u64 figure = rounded_figure(m, e, 7 - exponent);
    if (figure == 10'000'000) {
        figure = 1'000'000;
        ++exponent;
    }

    // The seven digits and a zero; the last non-zero one ends D, and the
    // digits past it are the figure's trailing zeros.
    const u64 digits = decimal_bytes(static_cast<u32>(figure * 10));
    const int count = (71 - std::countl_zero(digits)) / 8;
    const u64 ascii = digits + 0x3030303030303030;

    u128 text = 0;
    int size = 0;
    if (exponent <= 7 && count - exponent <= 7) {  // q + n <= 7 and q >= -7
        if (exponent > 0) {
            text = low_bytes(ascii, exponent);  // with the zeros of 100
            size = exponent;
            if (count > exponent) {
                text |= u128{'.'} << (8 * exponent);
                text |= u128{low_bytes(ascii >> (8 * exponent), count - exponent)} << (8 * exponent + 8);
                size = count + 1;
            }
        } else {
            const int zeros = -exponent;
            text = '.' | (u128{low_bytes(0x30303030303030, zeros)} << 8) |
                   (u128{low_bytes(ascii, count)} << (8 * zeros + 8));
            size = 1 + zeros + count;
        }
    } else {
        text = ascii & 0xFF;
        size = 1;
        if (count > 1) {
            text |= ('.' << 8) | (u128{low_bytes(ascii >> 8, count - 1)} << 16);
            size = count + 1;
        }
        const int power = exponent - 1;
        const u32 places = static_cast<u32>(power < 0 ? -power : power);  // at most 45
        const u32 sign = power < 0 ? '-' : '+';
        const u32 tail = 'E' | sign << 8 | ('0' + places / 10) << 16 | ('0' + places % 10) << 24;
        text |= u128{tail} << (8 * size);
        size += 4;
    }
    if (bits >> 31) {
        text = (text << 8) | '-';
        ++size;
    }
    return {text, size};
}

}  // namespace

std::string number_text(std::int16_t value)
{
    std::array<char, 6> text;
    auto at = text.end();
    // Formed in 32 bits, so that -32768 has a magnitude.
    std::uint32_t magnitude = value < 0 ? -static_cast<std::int32_t>(value) : value;
    do {
        *--at = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0)
        *--at = '-';
    return std::string(at, text.end());
}

std::string number_text(float value)
{
    // At most 13 characters: the text stays in the string's own buffer, and
    // is stored there from registers, with no allocation and no call.
    const Text t = real_text(value);
    const u64 low = static_cast<u64>(t.bytes);
    const u64 high = static_cast<u64>(t.bytes >> 64);
    std::string text(13, '\0');
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(text.data(), &low, 8);
        std::memcpy(text.data() + 8, &high, 5);
    } else {
        for (int i = 0; i < 13; ++i)
            text[static_cast<std::size_t>(i)] = static_cast<char>(t.bytes >> (8 * i));
    }
    text.resize(static_cast<std::size_t>(t.size));
    return text;
}

}  // namespace qv
