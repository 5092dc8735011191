#include "port/document_format.h"

#include <algorithm>

#include "base/ascii_text.h"

namespace qv {

namespace {

// A MIME type's characters (RFC 6838's restricted names), and its length.
constexpr std::size_t kMaxTypeLength = 127;

bool is_type_character(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("!#$&^_.+-").find(c) != std::string_view::npos;
}

bool is_well_formed_type(std::string_view type)
{
    const auto slash = type.find('/');
    if (slash == std::string_view::npos || slash == 0 || slash + 1 == type.size() || type.size() > kMaxTypeLength)
        return false;
    const std::string_view top = type.substr(0, slash);
    const std::string_view sub = type.substr(slash + 1);
    return std::all_of(top.begin(), top.end(), is_type_character) &&
           std::all_of(sub.begin(), sub.end(), is_type_character);
}

bool lists(std::span<const std::string> supported, std::string_view format)
{
    return std::any_of(supported.begin(), supported.end(),
                       [format](const std::string& type) { return equal_ignoring_case(type, format); });
}

}  // namespace

std::optional<std::string_view> job_document_format(std::span<const std::string> supported)
{
    supported = supported.first(std::min(supported.size(), kMaxFormatsRead));
    for (const std::string_view format : {kPclFormat, kRawFormat})
        if (lists(supported, format))
            return format;
    return std::nullopt;
}

std::string formats_taken_advice(std::span<const std::string> supported)
{
    std::string advice = "The printer takes neither " + std::string(kPclFormat) + " nor " +
                         std::string(kRawFormat) + "; it takes ";
    std::size_t shown = 0;
    bool more = false;
    for (const std::string& type : supported.first(std::min(supported.size(), kMaxFormatsRead))) {
        if (!is_well_formed_type(type))
            continue;
        if (shown == kMaxFormatsShown) {
            more = true;
            break;
        }
        advice += (shown ? ", " : "") + type;
        ++shown;
    }
    if (shown == 0)
        return advice + "no format it names";
    return more ? advice + ", ..." : advice;
}

}  // namespace qv
