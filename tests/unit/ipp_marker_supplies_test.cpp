// The supplies an IPP printer or a spooler's queue lists in its marker
// attributes: one each, with IPP's special levels spelled out.

#include "port/ipp_marker_supplies.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv {
namespace {

using Level = PrinterSupply::Level;

TEST(MarkerSupplies, OneSupplyEachWithItsKindAndLevel)
{
    const std::vector<std::string> names{"Black Toner", "Drum", "Waste Box", "Cyan", "Magenta", "Yellow", "Fuser"};
    const std::vector<std::string> types{"toner", "opc", "waste-toner", "toner", "toner", "toner", "fuser"};
    const std::vector<int> levels{80, -3, 40, -2, -1, 0, 101};
    const std::vector<PrinterSupply> expected{
        {"Black Toner", "toner", Level::Percent, 80, false},
        {"Drum", "drum", Level::SomeRemaining, 0, false},
        {"Waste Box", "waste toner", Level::Percent, 40, true},
        {"Cyan", "toner", Level::Unknown, 0, false},
        {"Magenta", "toner", Level::NotReported, 0, false},
        {"Yellow", "toner", Level::Percent, 0, false},
        // Past 100 is no percentage.
        {"Fuser", "fuser", Level::Unknown, 0, false},
    };
    EXPECT_EQ(supplies_from_markers(names, types, levels), expected);
}

TEST(MarkerSupplies, ListsOfDifferentLengthsLeaveTheRestNotReported)
{
    const std::vector<std::string> names{"Toner"};
    const std::vector<std::string> types{"toner", "waste-ink"};
    const std::vector<int> levels{50, -100, 7};
    const std::vector<PrinterSupply> expected{
        {"Toner", "toner", Level::Percent, 50, false},
        {"", "waste ink", Level::Unknown, 0, true},
        {"", "", Level::Percent, 7, false},
    };
    EXPECT_EQ(supplies_from_markers(names, types, levels), expected);
    EXPECT_EQ(supplies_from_markers({}, {}, {}), std::vector<PrinterSupply>{});
}

TEST(MarkerSupplies, NoMoreThanTheLimitAreRead)
{
    const std::vector<int> levels(kMaxMarkers + 10, 5);
    EXPECT_EQ(supplies_from_markers({}, {}, levels).size(), kMaxMarkers);
}

}  // namespace
}  // namespace qv
