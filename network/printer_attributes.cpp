#include "network/printer_attributes.h"

#include <algorithm>
#include <optional>

#include "network/cups_library.h"
#include "port/ipp_marker_supplies.h"

namespace qv {

namespace {

// Longer texts are never shown whole: the report cuts at far less, and a
// device ID is read no further (pcl/device_id.h).
constexpr std::size_t kMaxText = 1024;

std::string bounded_text(const char* text) { return text ? std::string(std::string_view(text).substr(0, kMaxText)) : std::string(); }

// At most `limit` values of a text attribute, each bounded.
std::vector<std::string> texts_of(ipp_attribute_t* attribute, std::size_t limit)
{
    const CupsLibrary& cups = cups_library();
    std::vector<std::string> texts;
    const int count = std::min<int>(cups.ippGetCount(attribute), static_cast<int>(limit));
    for (int i = 0; i < count; ++i)
        if (const char* text = cups.ippGetString(attribute, i, nullptr))
            texts.push_back(bounded_text(text));
    return texts;
}

// A printer's marker attributes, gathered one by one as they come in an
// answer, then made its supplies.
struct MarkerLists {
    std::vector<std::string> names;
    std::vector<std::string> types;
    std::vector<int> levels;

    // Takes the attribute when it is one of them; false for any other.
    bool take(ipp_attribute_t* attribute, std::string_view name)
    {
        const CupsLibrary& cups = cups_library();
        const int count = std::min<int>(cups.ippGetCount(attribute), static_cast<int>(kMaxMarkers));
        const ipp_tag_t type = cups.ippGetValueTag(attribute);
        if (name == "marker-levels") {
            levels.clear();
            if (type == IPP_TAG_INTEGER)
                for (int i = 0; i < count; ++i)
                    levels.push_back(cups.ippGetInteger(attribute, i));
            return true;
        }
        std::vector<std::string>* texts = name == "marker-names" ? &names : name == "marker-types" ? &types : nullptr;
        if (!texts)
            return false;
        texts->clear();
        for (int i = 0; i < count; ++i)
            texts->push_back(bounded_text(cups.ippGetString(attribute, i, nullptr)));
        return true;
    }
};

// One attribute of a printer's, read into its status where it is one the
// report shows and of the type it should have.
void read_printer_attribute(ipp_attribute_t* attribute, std::string_view name, QueueStatus& status)
{
    const CupsLibrary& cups = cups_library();
    const auto text = [&] { return bounded_text(cups.ippGetString(attribute, 0, nullptr)); };
    const ipp_tag_t type = cups.ippGetValueTag(attribute);
    const auto integer = [&](ipp_tag_t wanted) {
        return type == wanted ? std::optional<int>(cups.ippGetInteger(attribute, 0)) : std::nullopt;
    };
    if (name == "printer-name") {
        status.queue = text();
    } else if (name == "printer-make-and-model") {
        status.make_and_model = text();
    } else if (name == "printer-state-message") {
        status.state_message = text();
    } else if (name == "printer-device-id") {
        status.device_id = text();
    } else if (name == "printer-state") {
        status.state = integer(IPP_TAG_ENUM);
    } else if (name == "printer-state-reasons" && type == IPP_TAG_KEYWORD) {
        status.state_reasons = texts_of(attribute, kMaxStateReasons);
    } else if (name == "printer-is-accepting-jobs" && type == IPP_TAG_BOOLEAN) {
        status.accepting_jobs = cups.ippGetBoolean(attribute, 0) != 0;
    } else if (name == "queued-job-count") {
        status.queued_jobs = integer(IPP_TAG_INTEGER);
    } else if (name == "printer-impressions-completed") {
        status.impressions = integer(IPP_TAG_INTEGER);
    } else if (name == "printer-media-sheets-completed") {
        status.media_sheets = integer(IPP_TAG_INTEGER);
    }
}

}  // namespace

ipp_t* attributes_request(ipp_op_t operation, const std::string& uri, std::span<const char* const> requested)
{
    const CupsLibrary& cups = cups_library();
    ipp_t* request = cups.ippNewRequest(operation);
    if (!uri.empty())
        cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
    cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cups.cupsUser());
    cups.ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                       static_cast<int>(requested.size()), nullptr, requested.data());
    return request;
}

std::vector<std::string> attribute_texts(ipp_t* answer, const char* name, std::size_t limit)
{
    ipp_attribute_t* attribute = cups_library().ippFindAttribute(answer, name, IPP_TAG_ZERO);
    return attribute ? texts_of(attribute, limit) : std::vector<std::string>{};
}

std::vector<QueueStatus> printer_statuses_in(ipp_t* answer, std::size_t limit)
{
    const CupsLibrary& cups = cups_library();
    std::vector<QueueStatus> statuses;
    // The supplies each printer reported, its marker lists.
    std::vector<MarkerLists> markers;
    // A group ends where libcups put a separator (an attribute without a
    // name) or another group begins.
    bool in_printer_group = false;
    for (ipp_attribute_t* attribute = cups.ippFirstAttribute(answer); attribute != nullptr;
         attribute = cups.ippNextAttribute(answer)) {
        const char* name = cups.ippGetName(attribute);
        const bool printer = cups.ippGetGroupTag(attribute) == IPP_TAG_PRINTER;
        if (name == nullptr || !printer) {
            in_printer_group = false;
            continue;
        }
        if (!in_printer_group) {
            if (statuses.size() == limit)
                break;
            statuses.emplace_back();
            markers.emplace_back();
            in_printer_group = true;
        }
        if (!markers.back().take(attribute, name))
            read_printer_attribute(attribute, name, statuses.back());
    }
    for (std::size_t index = 0; index < statuses.size(); ++index)
        statuses[index].supplies =
            supplies_from_markers(markers[index].names, markers[index].types, markers[index].levels);
    return statuses;
}

QueueStatus printer_status_from(ipp_t* answer)
{
    std::vector<QueueStatus> statuses = printer_statuses_in(answer, 1);
    return statuses.empty() ? QueueStatus{} : std::move(statuses.front());
}

}  // namespace qv
