// A printer's SNMP agent's answers, any values under any identifiers, read
// for the report: the supplies' levels stay percentages, and every line of
// the report is bounded and has no control character left.
//
// Input: records of one byte choosing the identifier (an object the report
// reads, a column of the supplies table, or raw sub-identifiers), two
// bytes of index, one byte for the kind, then eight bytes of number or a
// length byte and that much text.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "main/status_report.h"
#include "mib/marker_supplies.h"
#include "mib/printer_mib.h"

namespace {

using qv::AgentOid;
using qv::AgentValue;
using qv::fuzz::require;
using qv::fuzz::visible;

const qv::OidPrefix kObjects[] = {
    qv::mib::kSysDescr,
    qv::mib::kHrDeviceStatus,
    qv::mib::kHrPrinterStatus,
    qv::mib::kHrPrinterDetectedErrorState,
    qv::mib::kPrtMarkerLifeCount,
    qv::mib::kPrtMarkerSuppliesClass,
    qv::mib::kPrtMarkerSuppliesType,
    qv::mib::kPrtMarkerSuppliesDescription,
    qv::mib::kPrtMarkerSuppliesMaxCapacity,
    qv::mib::kPrtMarkerSuppliesLevel,
};

AgentValue next_value(qv::fuzz::FuzzInput& input)
{
    AgentValue value;
    const std::uint8_t choice = input.byte();
    const std::size_t objects = std::size(kObjects);
    if (choice < objects * 20) {
        value.oid = qv::to_oid(kObjects[choice % objects]);
        if (choice / objects % 2 == 0)  // a table's row: device, then row
            value.oid.push_back(input.byte() % 3);
        if (choice % objects != 0)  // sysDescr's instance is in its identifier
            value.oid.push_back(input.byte() % 40);
    } else {
        for (std::uint8_t parts = input.byte() % 16; parts > 0; --parts)
            value.oid.push_back(input.byte());
    }
    const std::uint8_t kind = input.byte() % 3;
    value.kind = kind == 0 ? AgentValue::Kind::Number : kind == 1 ? AgentValue::Kind::Text : AgentValue::Kind::Missing;
    if (value.kind == AgentValue::Kind::Number) {
        const std::string_view bytes = input.bytes(8);
        std::uint64_t number = 0;
        std::memcpy(&number, bytes.data(), bytes.size());
        // Small values, the MIBs' special ones among them, come often.
        value.number = input.byte() % 2 ? static_cast<std::int64_t>(number) : static_cast<std::int8_t>(number);
    } else if (value.kind == AgentValue::Kind::Text) {
        value.text = std::string(input.bytes(input.byte()));
    }
    return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    qv::fuzz::FuzzInput input(data, size);
    qv::AgentAnswers agent{true, {}, ""};
    while (!input.empty())
        agent.values.push_back(next_value(input));

    const qv::PrinterMib mib = qv::read_printer_mib(agent.values);
    require(mib.supplies.size() <= qv::kMaxMarkerSupplies, "the supplies stay bounded");
    for (const qv::PrinterSupply& supply : qv::printer_supplies(mib)) {
        require(supply.name.size() <= qv::kMaxAgentText, "a supply's name stays bounded");
        require(supply.percent >= 0 && supply.percent <= 100, "a level is a percentage");
        require(supply.level == qv::PrinterSupply::Level::Percent || supply.percent == 0,
                "only a percentage has a number");
    }

    const qv::PjlAnswerReader no_pjl("QV1-2");
    const std::string report = qv::printer_status_report(no_pjl, std::nullopt, agent);
    std::istringstream lines(report);
    std::size_t supplies = 0;
    for (std::string line; std::getline(lines, line);) {
        // Two escaped values at most; a condition's name is under 34 characters.
        const std::size_t bound = line.starts_with("Conditions: ") ? 12 + 8 * qv::kMaxErrorStateOctets * 34
                                                                    : 2 * (4 * qv::kMaxPjlValue + 3) + 64;
        require(line.size() <= bound, "a line stays bounded", [&] { return visible(line); });
        require(std::all_of(line.begin(), line.end(), [](char c) { return c >= 0x20 && c < 0x7F; }),
                "a line has no control character", [&] { return visible(line); });
        supplies += line.starts_with("Supplies: ");
    }
    require(supplies <= qv::kMaxSuppliesShown + 1, "the supplies' lines stay bounded");
    return 0;
}
