#include "pcl/number_text.h"

#include "support/number_text_reference.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <variant>

namespace qv {
namespace {

std::uint32_t bits_of(float v) { return std::bit_cast<std::uint32_t>(v); }
float from_bits(std::uint32_t bits) { return std::bit_cast<float>(bits); }

struct Case {
    std::variant<std::int16_t, float> value;
    std::string_view text;
};

std::int16_t integer(int v) { return static_cast<std::int16_t>(v); }

const Case kCases[] = {
    {integer(12), "12"},
    {integer(0), "0"},
    {integer(-3), "-3"},
    {integer(100), "100"},
    {integer(32767), "32767"},
    {integer(-32768), "-32768"},  // magnitude formed in 32 bits
    {12.0f, "12"},
    {100.0f, "100"},
    {10.5f, "10.5"},
    {0.5f, ".5"},
    {-0.5f, "-.5"},
    {0.25f, ".25"},
    {999.75f, "999.75"},
    {16.67f, "16.67"},
    {0.6f, ".6"},
    {2.0f / 3.0f, ".6666667"},
    {1234567.0f, "1234567"},
    {9999999.0f, "9999999"},
    {10000000.0f, "1E+07"},
    {12345678.0f, "1.234568E+07"},
    // Half-way between two 7-digit figures: away from zero.
    {12345675.0f, "1.234568E+07"},
    {1234567.5f, "1234568"},
    {-1234567.5f, "-1234568"},
    {123456.25f, "123456.3"},
    {8388607.5f, "8388608"},
    // Rounding carried through all seven digits.
    {0.01f, ".01"},
    {1e-8f, "1E-08"},  // 9.9999999392252903E-09
    {1e11f, "1E+11"},  // 99999997952
    {0.001f, ".001"},
    {0.0123456f, ".0123456"},
    {0.01234567f, "1.234567E-02"},
    {-0.01234567f, "-1.234567E-02"},
    {1e-5f, ".00001"},
    {1e-7f, ".0000001"},  // seven places behind the point
    {1.5e-7f, "1.5E-07"},
    {0.00000015f, "1.5E-07"},
    {1e20f, "1E+20"},
    {-3.0f, "-3"},
    {0.0f, "0"},
    {-0.0f, "0"},
    {std::numeric_limits<float>::max(), "3.402823E+38"},
    {-std::numeric_limits<float>::max(), "-3.402823E+38"},  // the longest text
    {std::numeric_limits<float>::denorm_min(), "1.401298E-45"},
    {std::numeric_limits<float>::min(), "1.175494E-38"},
    {49151.496f, "49151.5"},  // stored as 49151.49609375
};

TEST(NumberText, WorkedExamplesAndEdges)
{
    for (const Case& c : kCases) {
        const std::string text = std::visit([](auto v) { return number_text(v); }, c.value);
        std::visit([&](auto v) { EXPECT_EQ(text, c.text) << "value " << +v; }, c.value);
    }
}

// Never passed by a command; written so that a command stays well-formed.
TEST(NumberText, InfinityAndNanStayNumbers)
{
    EXPECT_EQ(number_text(std::numeric_limits<float>::infinity()), "3.402823E+38");
    EXPECT_EQ(number_text(-std::numeric_limits<float>::infinity()), "-3.402823E+38");
    EXPECT_EQ(number_text(std::numeric_limits<float>::quiet_NaN()), "0");
    EXPECT_EQ(number_text(-std::numeric_limits<float>::quiet_NaN()), "0");
}

TEST(NumberText, EveryIntegerIsItsPlainDecimal)
{
    for (int v = -32768; v <= 32767; ++v)
        ASSERT_EQ(number_text(static_cast<std::int16_t>(v)), std::to_string(v));
}

// The shape every real's text must have: fixed form with at most seven digit
// places either side and no zero before the point, or d.ddddddE±dd.
bool well_formed(std::string_view text)
{
    const auto digits = [](std::string_view s) {
        return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
    };
    if (text.size() > 13)
        return false;
    if (!text.empty() && text.front() == '-')
        text.remove_prefix(1);
    if (text.empty())
        return false;
    if (const std::size_t e = text.find('E'); e != std::string_view::npos) {
        const std::string_view mantissa = text.substr(0, e), power = text.substr(e + 1);
        if (power.size() != 3 || (power[0] != '+' && power[0] != '-') || !digits(power.substr(1)))
            return false;
        if (mantissa.front() < '1' || mantissa.front() > '9')
            return false;
        if (mantissa.size() == 1)
            return true;
        return mantissa.size() >= 3 && mantissa.size() <= 8 && mantissa[1] == '.' &&
               digits(mantissa.substr(2)) && mantissa.back() != '0';
    }
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    if (point == std::string_view::npos)
        return digits(whole) && whole.size() <= 7 && (whole.front() != '0' || whole == "0");
    const std::string_view part = text.substr(point + 1);
    if (!whole.empty() && (!digits(whole) || whole.front() == '0' || whole.size() > 7))
        return false;
    if (!digits(part) || part.size() > 7 || part.back() == '0')
        return false;
    // At most 7 significant digits in all.
    const std::string all = std::string(whole) + std::string(part);
    return all.size() - all.find_first_not_of('0') <= 7;
}

TEST(NumberText, ShapeCheckerRejectsMalformedTexts)
{
    for (std::string_view good : {"0", "12", "100", ".5", "-.5", "10.5", ".0000001", "1E+07",
                                  "1.234568E+07", "-3.402823E+38", "1.5E-07", "9999999"})
        EXPECT_TRUE(well_formed(good)) << good;
    for (std::string_view bad : {"", "0.5", "12.", "12.0", " 12", "+12", "1E7", "1.0E+07", "10E+07",
                                 "1E+007", ".00000001", "12345678", "1234.5678", "-", "1.2345678E+07", "1e+07"})
        EXPECT_FALSE(well_formed(bad)) << bad;
}

// Checks v and -v against the exact rounding of the stored value.
void expect_rounded(float v)
{
    const reference::Expansion x = reference::expand(v);
    const std::string expected = reference::rounded_text(x);
    ASSERT_EQ(number_text(v), expected) << std::hexfloat << v << " exact 0." << x.digits << "E" << x.exponent;
    ASSERT_EQ(number_text(-v), "-" + expected) << std::hexfloat << v;
}

const std::uint32_t kLowestExact = bits_of(1e-5f);
const std::uint32_t kHighestExact = bits_of(1e19f);

// From 10^-5 to 10^19 the text is the stored value rounded to 7 digits.
TEST(NumberText, AgreesWithExactRoundingFromTenToTheMinus5To19)
{
    ASSERT_LT(kLowestExact, kHighestExact);
    // A stride over the bit patterns (about seven million values): every
    // binade and every leading digit.
    for (std::uint32_t bits = kLowestExact; bits <= kHighestExact; bits += 97)
        expect_rounded(from_bits(bits));
    expect_rounded(from_bits(kHighestExact));
    std::mt19937 random(20240611);
    std::uniform_int_distribution<std::uint32_t> pattern(kLowestExact, kHighestExact);
    for (int i = 0; i < 600'000; ++i)
        expect_rounded(from_bits(pattern(random)));
}

// Every exactly half-way value has 8 significant digits ending in 5, N·10^(E-8);
// it is a float only for E from -3 to 8, as M·2^(E-8) with N = M·5^(8-E).
TEST(NumberText, HalfWayValuesAndTheirNeighboursRoundCorrectly)
{
    int checked = 0;
    for (int e = -3; e <= 8; ++e) {
        long five = 1;
        for (int i = 0; i < 8 - e; ++i)
            five *= 5;
        const long lowest = (10'000'000 + five - 1) / five;
        const long highest = std::min(99'999'999 / five, (1L << 24) - 1);
        const long step = std::max(2L, (highest - lowest) / 20'000 * 2);
        for (long m = lowest | 1; m <= highest; m += step) {
            if (e == 8 && m % 10 != 5)
                continue;  // N = M itself must end in 5
            const float v = std::ldexp(static_cast<float>(m), e - 8);
            ASSERT_EQ(reference::expand(v).digits.size(), 8u) << v;
            ASSERT_EQ(reference::expand(v).digits.back(), '5') << v;
            expect_rounded(v);
            expect_rounded(std::nextafter(v, 0.0f));
            expect_rounded(std::nextafter(v, 1e30f));
            ++checked;
        }
    }
    EXPECT_GT(checked, 50'000);
}

// Below 10^-5 and above 10^19 the 922·2^-64 nudge may also round up a value
// just under half-way; the text is still the rule's, well formed, and at most
// that far from the exact rounding.
void expect_rule_outside(float v)
{
    const reference::Expansion x = reference::expand(v);
    const std::string text = number_text(v);
    ASSERT_TRUE(well_formed(text)) << text;
    ASSERT_EQ(text, reference::literal_text(x)) << std::hexfloat << v;
    if (text != reference::rounded_text(x)) {
        ASSERT_TRUE(reference::just_below_half_way(x)) << text << " for 0." << x.digits << "E" << x.exponent;
        ASSERT_EQ(text, reference::raised_text(x));
    }
    ASSERT_EQ(number_text(-v), "-" + text);
}

TEST(NumberText, FollowsTheRuleBelowTenToTheMinus5AndAbove19)
{
    const std::uint32_t largest = bits_of(std::numeric_limits<float>::max());
    for (std::uint32_t bits = 1; bits < kLowestExact; bits += 15013)
        expect_rule_outside(from_bits(bits));
    for (std::uint32_t bits = kHighestExact + 1; bits <= largest; bits += 15013)
        expect_rule_outside(from_bits(bits));
    for (std::uint32_t bits : {1u, 2u, 3u, 0x7FFFFFu, 0x800000u, kLowestExact - 1, kHighestExact + 1, largest})
        expect_rule_outside(from_bits(bits));
    std::mt19937 random(7);
    std::uniform_int_distribution<std::uint32_t> low(1, kLowestExact - 1), high(kHighestExact + 1, largest);
    for (int i = 0; i < 30'000; ++i) {
        expect_rule_outside(from_bits(low(random)));
        expect_rule_outside(from_bits(high(random)));
    }
}

// The model's step-by-step rule must see the nudge, or its agreement above
// would prove nothing about it: expansions no float has, just below half-way.
TEST(NumberText, ModelRoundsUpJustBelowHalfWayByTheNudgeOnly)
{
    const reference::Expansion within{"1234567499999999999", 7};  // 1E-12 of a unit below
    EXPECT_EQ(reference::literal_text(within), "1234568");
    EXPECT_EQ(reference::rounded_text(within), "1234567");
    EXPECT_TRUE(reference::just_below_half_way(within));
    EXPECT_EQ(reference::raised_text(within), "1234568");

    const reference::Expansion beyond{"12345674999999", 7};  // 1E-7 of a unit below
    EXPECT_EQ(reference::literal_text(beyond), "1234567");
    EXPECT_FALSE(reference::just_below_half_way(beyond));

    const reference::Expansion nines{"99999999999999999", 3};  // the figure reaches 1
    EXPECT_EQ(reference::literal_text(nines), "1000");
    EXPECT_EQ(reference::rounded_text(nines), "1000");
}

// The same rule, step by step, inside the range too: the two readings agree.
TEST(NumberText, RuleStepByStepMatchesInsideTheRange)
{
    std::mt19937 random(11);
    std::uniform_int_distribution<std::uint32_t> pattern(kLowestExact, kHighestExact);
    for (int i = 0; i < 50'000; ++i) {
        const float v = from_bits(pattern(random));
        const reference::Expansion x = reference::expand(v);
        ASSERT_EQ(reference::literal_text(x), reference::rounded_text(x)) << std::hexfloat << v;
        ASSERT_TRUE(well_formed(number_text(v))) << number_text(v);
    }
}

}  // namespace
}  // namespace qv
