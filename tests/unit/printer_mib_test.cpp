// A printer's SNMP answers read for the report: the values picked out by
// identifier for the printer's own device, the supplies' kinds and levels,
// and the conditions named by their bits.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mib/marker_supplies.h"
#include "mib/printer_conditions.h"
#include "mib/printer_mib.h"

namespace qv {
namespace {

using Level = PrinterSupply::Level;

AgentOid under(OidPrefix column, std::initializer_list<std::uint32_t> index)
{
    AgentOid oid = to_oid(column);
    oid.insert(oid.end(), index);
    return oid;
}

AgentValue number(AgentOid oid, std::int64_t value) { return {std::move(oid), AgentValue::Kind::Number, value, ""}; }
AgentValue text(AgentOid oid, std::string value) { return {std::move(oid), AgentValue::Kind::Text, 0, std::move(value)}; }

TEST(PrinterMib, ReadsThePrintersOwnDeviceAndSkipsOthersAndWrongKinds)
{
    const std::vector<AgentValue> answers{
        text(to_oid(mib::kSysDescr), "Laser"),
        number(under(mib::kHrPrinterStatus, {2}), 4),  // the printer is device 2
        text(under(mib::kHrPrinterDetectedErrorState, {2}), std::string("\x20\x00", 2)),
        number(under(mib::kHrDeviceStatus, {1}), 5),   // another device's
        number(under(mib::kHrDeviceStatus, {2}), 3),
        number(under(mib::kPrtMarkerLifeCount, {2, 1}), 777),
        text(under(mib::kPrtMarkerSuppliesDescription, {2, 1}), "Black"),
        number(under(mib::kPrtMarkerSuppliesDescription, {2, 2}), 5),  // not text: no description
        text(under(mib::kPrtMarkerSuppliesDescription, {1, 1}), "Other device"),
        number(under(mib::kPrtMarkerSuppliesLevel, {2, 1}), 40),
        number(under(mib::kPrtMarkerSuppliesMaxCapacity, {2, 1}), 80),
        AgentValue{under(mib::kPrtMarkerSuppliesType, {2, 1}), AgentValue::Kind::Missing, 0, ""},
        number(under(mib::kPrtMarkerSuppliesLevel, {2, 2, 9}), 1),  // an index too long
    };
    const PrinterMib mib = read_printer_mib(answers);
    EXPECT_EQ(mib.description, "Laser");
    EXPECT_EQ(mib.printer_status, 4);
    EXPECT_EQ(mib.device_status, 3);
    EXPECT_EQ(mib.detected_errors, std::string("\x20\x00", 2));
    EXPECT_EQ(mib.lifetime_pages, 777);
    ASSERT_EQ(mib.supplies.size(), 2u);
    EXPECT_EQ(mib.supplies[0], (MarkerSupply{"Black", std::nullopt, std::nullopt, 80, 40}));
    EXPECT_EQ(mib.supplies[1], MarkerSupply{});
}

TEST(PrinterMib, BoundsTheSuppliesAndTheTexts)
{
    std::vector<AgentValue> answers{text(to_oid(mib::kSysDescr), std::string(1000, 'x'))};
    for (std::uint32_t row = 1; row <= 50; ++row)
        answers.push_back(number(under(mib::kPrtMarkerSuppliesLevel, {1, row}), row));
    const PrinterMib mib = read_printer_mib(answers);
    EXPECT_EQ(mib.description->size(), kMaxAgentText);
    ASSERT_EQ(mib.supplies.size(), kMaxMarkerSupplies);
    EXPECT_EQ(mib.supplies.back().level, static_cast<std::int64_t>(kMaxMarkerSupplies));
}

struct SupplyCase {
    const char* name;
    MarkerSupply row;
    PrinterSupply supply;
};

void PrintTo(const SupplyCase& c, std::ostream* out) { *out << c.name; }

class SupplyRow : public ::testing::TestWithParam<SupplyCase> {};

TEST_P(SupplyRow, BecomesTheReportsSupply) { EXPECT_EQ(printer_supply(GetParam().row), GetParam().supply); }

INSTANTIATE_TEST_SUITE_P(
    Levels, SupplyRow,
    ::testing::Values(
        SupplyCase{"Share", {"T", 3, 3, 10000, 6300}, {"T", "toner", Level::Percent, 63, false}},
        SupplyCase{"RoundedDown", {"T", 3, 3, 3, 2}, {"T", "toner", Level::Percent, 66, false}},
        SupplyCase{"AlmostEmptyIsNotZero", {"T", 3, 3, 10000, 1}, {"T", "toner", Level::Percent, 1, false}},
        SupplyCase{"AlmostFullIsNotAHundred", {"T", 3, 3, 10000, 9999}, {"T", "toner", Level::Percent, 99, false}},
        SupplyCase{"AboveCapacity", {"T", 3, 3, 100, 250}, {"T", "toner", Level::Percent, 100, false}},
        SupplyCase{"HugeNumbers", {"T", 3, 3, INT64_MAX, INT64_MAX / 2}, {"T", "toner", Level::Percent, 49, false}},
        SupplyCase{"ReceptacleLevelIsRoomLeft", {"W", 4, 4, 500, 400}, {"W", "waste toner", Level::Percent, 20, true}},
        SupplyCase{"ReceptacleWithNoRoom", {"W", 4, 4, 500, 0}, {"W", "waste toner", Level::Percent, 100, true}},
        SupplyCase{"WasteKindWithoutClass", {"W", std::nullopt, 8, 10, 10}, {"W", "waste ink", Level::Percent, 0, true}},
        SupplyCase{"Other", {"T", 3, 3, 100, -1}, {"T", "toner", Level::NotReported, 0, false}},
        SupplyCase{"Unknown", {"T", 3, 3, 100, -2}, {"T", "toner", Level::Unknown, 0, false}},
        SupplyCase{"UndefinedNegative", {"T", 3, 3, 100, -7}, {"T", "toner", Level::Unknown, 0, false}},
        SupplyCase{"SomeRemaining", {"T", 3, 3, 100, -3}, {"T", "toner", Level::SomeRemaining, 0, false}},
        SupplyCase{"SomeRoom", {"W", 4, 4, 100, -3}, {"W", "waste toner", Level::SomeRemaining, 0, true}},
        SupplyCase{"NoLevel", {"T", 3, 3, 100, std::nullopt}, {"T", "toner", Level::NotReported, 0, false}},
        SupplyCase{"CapacityUnknown", {"D", 3, 9, -2, 50}, {"D", "drum", Level::SomeRemaining, 0, false}},
        SupplyCase{"CapacityZero", {"D", 3, 9, 0, 50}, {"D", "drum", Level::SomeRemaining, 0, false}},
        SupplyCase{"EmptyOfUnknownCapacity", {"D", 3, 9, -1, 0}, {"D", "drum", Level::Percent, 0, false}},
        SupplyCase{"KindUndefined", {"X", 3, 99, 10, 5}, {"X", "type 99", Level::Percent, 50, false}},
        SupplyCase{"KindNotGiven", {"X", 3, std::nullopt, 10, 5}, {"X", "", Level::Percent, 50, false}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SupplyKind, NamesTheMibsKindsAtBothEnds)
{
    EXPECT_EQ(supply_kind(1), "other");
    EXPECT_EQ(supply_kind(9), "drum");
    EXPECT_EQ(supply_kind(21), "toner cartridge");
    EXPECT_EQ(supply_kind(34), "covers");
    EXPECT_EQ(supply_kind(35), "type 35");
    EXPECT_EQ(supply_kind(0), "type 0");
}

TEST(PrinterConditions, BitsFromTheFirstOctetsMostSignificant)
{
    EXPECT_TRUE(detected_conditions("").empty());
    EXPECT_TRUE(detected_conditions(std::string("\x00\x00", 2)).empty());
    EXPECT_EQ(detected_conditions("\x80"), (std::vector<std::string>{"low paper"}));
    EXPECT_EQ(detected_conditions("\x01"), (std::vector<std::string>{"service requested"}));
    EXPECT_EQ(detected_conditions(std::string("\x00\x02", 2)), (std::vector<std::string>{"overdue preventive maintenance"}));
    EXPECT_EQ(detected_conditions("\x24\x44\x80"),
              (std::vector<std::string>{"low toner", "jammed", "output tray missing", "input tray empty",
                                        "condition 16"}));
}

TEST(PrinterConditions, StatusNamesAndValuesOutsideTheMib)
{
    EXPECT_EQ(device_status_name(2), "running");
    EXPECT_EQ(device_status_name(5), "down");
    EXPECT_EQ(device_status_name(6), "status 6");
    EXPECT_EQ(printer_status_name(3), "idle");
    EXPECT_EQ(printer_status_name(5), "warming up");
    EXPECT_EQ(printer_status_name(-1), "status -1");
}

}  // namespace
}  // namespace qv
