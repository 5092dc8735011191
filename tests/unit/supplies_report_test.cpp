// The report's Supplies: lines: one a supply, its level spelled out, and the
// printer's words escaped and bounded as every other value of the report.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "main/status_report.h"

namespace qv {
namespace {

using Level = PrinterSupply::Level;

struct SupplyCase {
    PrinterSupply supply;
    std::string line;
};

class SupplyLine : public ::testing::TestWithParam<SupplyCase> {};

TEST_P(SupplyLine, ShowsNameKindAndLevel)
{
    EXPECT_EQ(supplies_report({GetParam().supply}), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, SupplyLine,
    ::testing::Values(
        SupplyCase{{"Black Toner Cartridge", "toner", Level::Percent, 63, false},
                   "Supplies: Black Toner Cartridge (toner): 63% left\n"},
        SupplyCase{{"Waste Toner Box", "waste toner", Level::Percent, 40, true},
                   "Supplies: Waste Toner Box (waste toner): 40% full\n"},
        SupplyCase{{"Drum", "drum", Level::Percent, 0, false}, "Supplies: Drum (drum): 0% left\n"},
        SupplyCase{{"Drum", "drum", Level::Percent, 100, false}, "Supplies: Drum (drum): 100% left\n"},
        SupplyCase{{"Over", "toner", Level::Percent, 250, false}, "Supplies: Over (toner): 100% left\n"},
        SupplyCase{{"Under", "toner", Level::Percent, -7, false}, "Supplies: Under (toner): 0% left\n"},
        SupplyCase{{"Cyan", "toner", Level::Unknown, 55, false}, "Supplies: Cyan (toner): unknown\n"},
        SupplyCase{{"Cyan", "toner", Level::SomeRemaining, 0, false}, "Supplies: Cyan (toner): some remaining\n"},
        SupplyCase{{"Waste", "waste toner", Level::SomeRemaining, 0, true},
                   "Supplies: Waste (waste toner): some room left\n"},
        SupplyCase{{"Fuser", "fuser", Level::NotReported, 80, false}, "Supplies: Fuser (fuser): not reported\n"},
        SupplyCase{{"", "", Level::Percent, 5, false}, "Supplies: unnamed (kind not reported): 5% left\n"},
        SupplyCase{{"Toner\x1B]0;owned\x07\xC2\x9B", "ton\ner", Level::Percent, 9, false},
                   "Supplies: Toner\\x1B]0;owned\\x07\\xC2\\x9B (ton\\x0Aer): 9% left\n"}));

TEST(SuppliesReport, EachSupplyInOrderAndNothingForNone)
{
    EXPECT_EQ(supplies_report({}), "");
    EXPECT_EQ(supplies_report({{"Cyan", "toner", Level::Percent, 10, false},
                               {"Magenta", "toner", Level::Unknown, 0, false},
                               {"Waste", "waste toner", Level::Percent, 3, true}}),
              "Supplies: Cyan (toner): 10% left\nSupplies: Magenta (toner): unknown\n"
              "Supplies: Waste (waste toner): 3% full\n");
}

TEST(SuppliesReport, LongTextIsCutAndTooManySuppliesAreCounted)
{
    const std::string long_name(1000, 'x');
    const std::string report = supplies_report({{long_name, long_name, Level::Percent, 1, false}});
    EXPECT_EQ(report, "Supplies: " + std::string(128, 'x') + "... (" + std::string(128, 'x') + "...): 1% left\n");

    const std::vector<PrinterSupply> many(kMaxSuppliesShown + 3, PrinterSupply{"T", "toner", Level::Percent, 1, false});
    std::string expected;
    for (std::size_t i = 0; i < kMaxSuppliesShown; ++i)
        expected += "Supplies: T (toner): 1% left\n";
    expected += "Supplies: 3 more not shown\n";
    EXPECT_EQ(supplies_report(many), expected);
}

}  // namespace
}  // namespace qv
