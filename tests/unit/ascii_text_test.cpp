// Case and digits as the program reads them: ASCII only, whatever the locale.
#include "base/ascii_text.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(AsciiText, UpperCaseChangesOnlyAToZ)
{
    EXPECT_EQ(upper_case(""), "");
    EXPECT_EQ(upper_case("az`{AZ"), "AZ`{AZ");
    EXPECT_EQ(upper_case("\x80\xE9\xFF"), "\x80\xE9\xFF");
    EXPECT_EQ(upper_case(std::string_view("a\0b", 3)), std::string_view("A\0B", 3));
}

TEST(AsciiText, CaseIsIgnoredForAToZAlone)
{
    EXPECT_TRUE(equal_ignoring_case("socket://", "SoCkEt://"));
    EXPECT_TRUE(equal_ignoring_case("", ""));
    EXPECT_FALSE(equal_ignoring_case("cups:", "cups"));
    EXPECT_FALSE(equal_ignoring_case("cups", "cups:"));
    EXPECT_FALSE(equal_ignoring_case("@", "`"));       // 0x40 and 0x60 differ by the case bit
    EXPECT_FALSE(equal_ignoring_case("[", "{"));
    EXPECT_FALSE(equal_ignoring_case("\xC9", "\xE9"));  // É and é in Latin-1
}

TEST(AsciiText, TrimmedTakesOffBlanksAtTheEndsOnly)
{
    EXPECT_EQ(trimmed(""), "");
    EXPECT_EQ(trimmed(" \t\r\n"), "");
    EXPECT_EQ(trimmed("\t\r\n HP LaserJet 4 \r\n"), "HP LaserJet 4");
    EXPECT_EQ(trimmed("\vPCL\f"), "\vPCL\f");  // other controls stay, to be shown escaped
}

TEST(AsciiText, PositiveDecimalFromOneToTheLargest)
{
    struct Case {
        const char* digits;
        unsigned largest;
        std::optional<unsigned> value;
    };
    const Case cases[] = {
        {"1", 3600, 1u},
        {"3600", 3600, 3600u},
        {"0600", 3600, 600u},
        {"3601", 3600, std::nullopt},
        {"00600", 3600, std::nullopt},  // more digits than the largest has
        {"0", 3600, std::nullopt},
        {"0000", 3600, std::nullopt},
        {"", 3600, std::nullopt},
        {"65535", 65535, 65535u},
        {"65536", 65535, std::nullopt},
        {"99999", 65535, std::nullopt},
        {"+5", 65535, std::nullopt},
        {"-5", 65535, std::nullopt},
        {" 5", 65535, std::nullopt},
        {"5 ", 65535, std::nullopt},
        {"5x", 65535, std::nullopt},
        {"1e3", 65535, std::nullopt},
        {"\xD9", 65535, std::nullopt},  // '0' + 169 must not pass as a digit
    };
    for (const Case& c : cases)
        EXPECT_EQ(positive_decimal(c.digits, c.largest), c.value) << '"' << c.digits << "\" up to " << c.largest;
}

TEST(AsciiText, DecimalNumberFromZero)
{
    EXPECT_EQ(decimal_number("0", 99), 0u);
    EXPECT_EQ(decimal_number("00", 99), 0u);
    EXPECT_EQ(decimal_number("000", 99), std::nullopt);
    EXPECT_EQ(decimal_number("07", 99), 7u);
    EXPECT_EQ(decimal_number("99", 99), 99u);
    EXPECT_EQ(decimal_number("100", 99), std::nullopt);
    EXPECT_EQ(decimal_number("", 99), std::nullopt);
    EXPECT_EQ(decimal_number("-0", 99), std::nullopt);
    EXPECT_EQ(decimal_number("4294967295", 4294967295u), 4294967295u);
    EXPECT_EQ(decimal_number("4294967296", 4294967295u), std::nullopt);
    EXPECT_EQ(decimal_number("9999999999", 4294967295u), std::nullopt);
}

}  // namespace
}  // namespace qv
