#include "mib/printer_mib.h"

#include <algorithm>
#include <utility>

namespace qv {

namespace {

// The index after the column's identifier: the sub-identifiers that name
// the row.
AgentOid row_of(const AgentOid& oid, OidPrefix column)
{
    return AgentOid(oid.begin() + static_cast<std::ptrdiff_t>(column.size()), oid.end());
}

std::optional<std::int64_t> number_of(const AgentValue& value)
{
    if (value.kind != AgentValue::Kind::Number)
        return std::nullopt;
    return value.number;
}

std::optional<std::string> text_of(const AgentValue& value, std::size_t limit)
{
    if (value.kind != AgentValue::Kind::Text)
        return std::nullopt;
    return value.text.substr(0, limit);
}

}  // namespace

std::uint32_t printer_device_index(const std::vector<AgentValue>& answers)
{
    for (const AgentValue& value : answers)
        if (value.kind != AgentValue::Kind::Missing && is_under(value.oid, mib::kHrPrinterStatus) &&
            value.oid.size() == mib::kHrPrinterStatus.size() + 1)
            return value.oid.back();
    return 1;
}

namespace {

struct SupplyRow {
    AgentOid index;
    MarkerSupply supply;
};

bool same(OidPrefix a, OidPrefix b) { return std::ranges::equal(a, b); }

void read_supply_column(std::vector<SupplyRow>& rows, const AgentValue& value, OidPrefix column,
                        std::uint32_t device)
{
    AgentOid index = row_of(value.oid, column);
    if (index.size() != 2 || index.front() != device)
        return;
    auto row = std::find_if(rows.begin(), rows.end(), [&](const SupplyRow& r) { return r.index == index; });
    if (row == rows.end()) {
        if (rows.size() == kMaxMarkerSupplies)
            return;
        rows.push_back({std::move(index), {}});
        row = rows.end() - 1;
    }
    MarkerSupply& supply = row->supply;
    if (same(column, mib::kPrtMarkerSuppliesDescription))
        supply.description = text_of(value, kMaxAgentText).value_or(supply.description);
    else if (same(column, mib::kPrtMarkerSuppliesClass))
        supply.supply_class = number_of(value);
    else if (same(column, mib::kPrtMarkerSuppliesType))
        supply.type = number_of(value);
    else if (same(column, mib::kPrtMarkerSuppliesMaxCapacity))
        supply.max_capacity = number_of(value);
    else if (same(column, mib::kPrtMarkerSuppliesLevel))
        supply.level = number_of(value);
}

}  // namespace

bool is_under(const AgentOid& oid, OidPrefix prefix)
{
    return oid.size() > prefix.size() && std::equal(prefix.begin(), prefix.end(), oid.begin());
}

PrinterMib read_printer_mib(const std::vector<AgentValue>& answers)
{
    PrinterMib mib;
    const std::uint32_t device = printer_device_index(answers);
    const AgentOid device_row{device};
    std::vector<SupplyRow> rows;
    for (const AgentValue& value : answers) {
        if (value.kind == AgentValue::Kind::Missing)
            continue;
        if (same(value.oid, mib::kSysDescr) && !mib.description)
            mib.description = text_of(value, kMaxAgentText);
        else if (is_under(value.oid, mib::kHrDeviceStatus) && row_of(value.oid, mib::kHrDeviceStatus) == device_row)
            mib.device_status = number_of(value);
        else if (is_under(value.oid, mib::kHrPrinterStatus) && row_of(value.oid, mib::kHrPrinterStatus) == device_row)
            mib.printer_status = number_of(value);
        else if (is_under(value.oid, mib::kHrPrinterDetectedErrorState) &&
                 row_of(value.oid, mib::kHrPrinterDetectedErrorState) == device_row)
            mib.detected_errors = text_of(value, kMaxErrorStateOctets);
        else if (is_under(value.oid, mib::kPrtMarkerLifeCount) && !mib.lifetime_pages) {
            const AgentOid index = row_of(value.oid, mib::kPrtMarkerLifeCount);
            if (index.size() == 2 && index.front() == device)
                mib.lifetime_pages = number_of(value);
        } else
            for (const OidPrefix column : kSupplyColumns)
                if (is_under(value.oid, column))
                    read_supply_column(rows, value, column, device);
    }
    for (SupplyRow& row : rows)
        mib.supplies.push_back(std::move(row.supply));
    return mib;
}

}  // namespace qv
