#include "screen/read_number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace qv {
namespace {

using Outcome = NumberReading::Outcome;

struct Case {
    std::string line;
    NumberReading integer;  // at the integer prompt
    NumberReading real;     // at the real prompt
};

NumberReading value(double v) { return {Outcome::Value, v}; }
const NumberReading kOverflow{Outcome::Overflow, 0};
const NumberReading kMismatch{Outcome::TypeMismatch, 0};
const NumberReading kRedo{Outcome::RedoFromStart, 0};

double single(double v) { return static_cast<float>(v); }

const Case kCases[] = {
    // Empty and degenerate numbers read as 0.
    {"", value(0), value(0)},
    {"   ", value(0), value(0)},
    {".", value(0), value(0)},
    {"-", value(0), value(0)},
    {"+", value(0), value(0)},
    {"E5", value(0), value(0)},
    {"!", value(0), value(0)},
    {"-0", value(0), value(-0.0)},
    // Spaces around and inside decimal numbers.
    {"42", value(42), value(42)},
    {" 42 ", value(42), value(42)},
    {"4 2", value(42), value(42)},
    {"+42", value(42), value(42)},
    {"042", value(42), value(42)},
    {"1 000", value(1000), value(1000)},
    {"- 1 . 5", value(-2), value(-1.5)},
    // Rounding to integers: halves to even.
    {"12.5", value(12), value(12.5)},
    {"13.5", value(14), value(13.5)},
    {"-2.5", value(-2), value(-2.5)},
    {"0.5", value(0), value(0.5)},
    {"32767", value(32767), value(32767)},
    {"32768", kOverflow, value(32768)},
    {"32767.5", kOverflow, value(32767.5)},
    {"-32768", value(-32768), value(-32768)},
    {"-32768.5", value(-32768), value(-32768.5)},
    {"-32769", kOverflow, value(-32769)},
    // Exponents.
    {"1E3", value(1000), value(1000)},
    {"1e3", value(1000), value(1000)},
    {"1D3", value(1000), value(1000)},
    {"1d+3", value(1000), value(1000)},
    {"1E", value(1), value(1)},
    {"12E", value(12), value(12)},
    {"2.5E-1", value(0), value(0.25)},
    {"1D400", kOverflow, kOverflow},
    {"1E400", kOverflow, kOverflow},
    {"1E-400", value(0), value(0)},
    {"1E99999", kOverflow, kOverflow},
    {"0E99999", value(0), value(0)},
    {"1.7976931348623157E308", kOverflow, kOverflow},
    {"1.7976931348623156E308", kOverflow, kOverflow},  // rounds to the largest double
    {"1.797693134862315E308", kOverflow, kOverflow},
    // The second decimal point.
    {"1.2.3", kRedo, kRedo},
    {".5.", kRedo, kRedo},
    {"..", value(0), value(0)},
    {"..5", kRedo, kRedo},
    // Single precision.
    {"10.5", value(10), value(10.5)},
    {"0.1", value(0), value(single(0.1))},
    {"3.4E38", kOverflow, value(single(3.4e38))},
    {"3.4028235677973366E38", kOverflow, kOverflow},
    {"3.4028235677973362E38", kOverflow, value(single(3.4028234663852886e38))},
    {"3.5E38", kOverflow, kOverflow},
    {"1E39", kOverflow, kOverflow},
    {"1E-50", value(0), value(0)},
    {"1E-45", value(0), value(single(1e-45))},
    // Hexadecimal and octal.
    {"&H10", value(16), value(16)},
    {"&h1f", value(31), value(31)},
    {"&O17", value(15), value(15)},
    {"&o17", value(15), value(15)},
    {"&17", value(15), value(15)},
    {"&O18", kRedo, kRedo},
    {"&H", value(0), value(0)},
    {"&", value(0), value(0)},
    {"&HFFFF", value(-1), value(-1)},
    {"&H8000", value(-32768), value(-32768)},
    {"&H10000", kOverflow, value(65536)},
    {"&HFFFF&", kOverflow, value(65535)},
    {"&H-10", value(-16), value(-16)},
    {"&HFFFFFFFF", value(-1), value(-1)},
    {"&H80000000", kOverflow, value(-2147483648.0)},
    {"&H80000000%", kMismatch, kMismatch},
    {"&H80000000&", kMismatch, kMismatch},
    {"&H-80000000&", kOverflow, value(-2147483648.0)},
    {"&H7FFFFFFF&", kOverflow, value(single(2147483647.0))},
    {"&H100000000", kOverflow, value(4294967296.0)},
    {"& H10", kRedo, kRedo},
    {"&H10 ", value(16), value(16)},
    {"&H10%", value(16), value(16)},
    // Type marks.
    {"12%", value(12), value(12)},
    {"12&", value(12), value(12)},
    {"12!", value(12), value(12)},
    {"12#", value(12), value(12)},
    {"12 %", value(12), value(12)},
    {"12.5%", kMismatch, kMismatch},
    {"40000%", kMismatch, kMismatch},
    // A mark's own range, at its edges.
    {"32767%", value(32767), value(32767)},
    {"-32768%", value(-32768), value(-32768)},
    {"32768%", kMismatch, kMismatch},
    {"-32769%", kMismatch, kMismatch},
    {"32767.4%", kMismatch, kMismatch},
    {"2147483647&", kOverflow, value(single(2147483647.0))},
    {"-2147483648&", kOverflow, value(-2147483648.0)},
    {"2147483648&", kMismatch, kMismatch},
    {"-2147483649&", kMismatch, kMismatch},
    {"%", kMismatch, kMismatch},
    {"12.5&", kMismatch, kMismatch},
    {"3000000000&", kMismatch, kMismatch},
    {"1E2%", kMismatch, kMismatch},
    {"12%%", kRedo, kRedo},
    // Anything after the number.
    {"12,5", kRedo, kRedo},
    {"1,000", kRedo, kRedo},
    {"12 x", kRedo, kRedo},
    {"$5", kRedo, kRedo},
    {"abc", kRedo, kRedo},
    {"5-3", kRedo, kRedo},
    // Checks run in order: the range is reported before what follows.
    {"99999 x", kOverflow, kRedo},
    {"12.5% x", kMismatch, kMismatch},
};

TEST(ReadNumber, EveryRuleAtBothKinds)
{
    for (const Case& c : kCases) {
        EXPECT_EQ(read_number(c.line, NumberKind::Integer), c.integer) << '"' << c.line << "\" as integer";
        const NumberReading real = read_number(c.line, NumberKind::Real);
        EXPECT_EQ(real, c.real) << '"' << c.line << "\" as real";
        if (real.outcome == Outcome::Value && c.real.value == 0) {
            EXPECT_EQ(std::signbit(real.value), std::signbit(c.real.value)) << '"' << c.line << '"';
        }
    }
}

TEST(ReadNumber, OnlyEighteenSignificantDigitsCount)
{
    // The 19th digit and later are read as zeros, but count for the size.
    EXPECT_EQ(read_number("1234567890123456789", NumberKind::Real),
              value(single(1234567890123456780.0)));
    EXPECT_EQ(read_number("0.0000001234567890123456789", NumberKind::Real), value(single(1.23456789012345678e-7)));
    EXPECT_EQ(read_number(std::string(255, '9'), NumberKind::Integer), kOverflow);
    EXPECT_EQ(read_number(std::string(38, '9'), NumberKind::Real), value(single(1e38)));
    EXPECT_EQ(read_number(std::string(39, '9'), NumberKind::Real), kOverflow);
}

TEST(ReadNumber, DecimalConversionIsCorrectlyRounded)
{
    // Halfway between two doubles: 2^53 + 1 goes to the even neighbour.
    // The real prompt rounds that double again, to single precision.
    EXPECT_EQ(read_number("9007199254740993", NumberKind::Real), value(single(9007199254740992.0)));
    // A famous hard case for digit-by-digit conversion.
    EXPECT_EQ(read_number("2.2250738585072011E-308", NumberKind::Real), value(0));
    EXPECT_EQ(read_number("16777217", NumberKind::Real), value(16777216.0));
    EXPECT_EQ(read_number("16777219", NumberKind::Real), value(16777220.0));
}

}  // namespace
}  // namespace qv
