// What an IPP printer, or a spooler for its queue, lists of itself, as any
// texts and numbers: the document formats it takes and its marker lists.
// The format chosen is one of the two a command can go as, and one the
// printer lists; the advice about the formats it takes is printable ASCII
// and bounded; every supply read is within its bounds, and the report's
// Supplies: lines have no control character.
//
// Input: parts apart by a NUL byte: the formats, the marker names and the
// marker types, each a line a value, then the levels, two bytes each
// (signed, big-endian).

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "base/ascii_text.h"
#include "fuzz/fuzz_input.h"
#include "main/status_report.h"
#include "port/document_format.h"
#include "port/ipp_marker_supplies.h"

namespace {

using qv::fuzz::require;
using qv::fuzz::visible;

std::vector<std::string> lines_of(std::string_view text)
{
    std::vector<std::string> lines;
    while (!text.empty()) {
        const auto end = text.find('\n');
        lines.emplace_back(text.substr(0, end));
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

std::string_view part(std::string_view& rest)
{
    const auto end = rest.find('\0');
    const std::string_view taken = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    return taken;
}

void check_format(const std::vector<std::string>& formats)
{
    const auto chosen = qv::job_document_format(formats);
    const std::size_t read = std::min(formats.size(), qv::kMaxFormatsRead);
    const auto listed = [&](std::string_view format) {
        return std::any_of(formats.begin(), formats.begin() + static_cast<long>(read),
                           [&](const std::string& type) { return qv::equal_ignoring_case(type, format); });
    };
    if (chosen) {
        require(*chosen == qv::kPclFormat || *chosen == qv::kRawFormat, "a command goes as PCL or as plain bytes");
        require(listed(*chosen), "the format chosen is one the printer lists");
        require(*chosen == qv::kPclFormat || !listed(qv::kPclFormat), "PCL is chosen wherever it is listed");
    } else {
        require(!listed(qv::kPclFormat) && !listed(qv::kRawFormat), "none is chosen only where neither is listed");
    }
    const std::string advice = qv::formats_taken_advice(formats);
    require(std::all_of(advice.begin(), advice.end(), [](char c) { return c >= 0x20 && c < 0x7F; }),
            "the advice is printable ASCII");
    require(advice.size() <= 200 + qv::kMaxFormatsShown * 130, "the advice is bounded");
}

void check_supplies(const std::vector<std::string>& names, const std::vector<std::string>& types,
                    const std::vector<int>& levels)
{
    const std::vector<qv::PrinterSupply> supplies = qv::supplies_from_markers(names, types, levels);
    const std::size_t longest = std::max({names.size(), types.size(), levels.size()});
    require(supplies.size() == std::min(longest, qv::kMaxMarkers), "one supply a marker, within the bound");
    for (const qv::PrinterSupply& supply : supplies)
        require(supply.level != qv::PrinterSupply::Level::Percent || (supply.percent >= 0 && supply.percent <= 100),
                "a percentage lies in 0..100");
    const std::string report = qv::supplies_report(supplies);
    for (const char c : report)
        if (c != '\n' && (static_cast<unsigned char>(c) < 0x20 || c == 0x7F))
            qv::fuzz::broken("the Supplies: lines have no control character", visible(report));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> formats = lines_of(part(rest));
    const std::vector<std::string> names = lines_of(part(rest));
    const std::vector<std::string> types = lines_of(part(rest));
    std::vector<int> levels;
    for (std::size_t at = 0; at + 1 < rest.size(); at += 2)
        levels.push_back(static_cast<std::int16_t>((static_cast<unsigned char>(rest[at]) << 8) |
                                                   static_cast<unsigned char>(rest[at + 1])));
    check_format(formats);
    check_supplies(names, types, levels);
    return 0;
}
