#include "network/printer_attributes.h"

#include <algorithm>

#include "network/cups_library.h"
#include "network/print_queue_status.h"
#include "port/marker_supplies.h"

namespace qv {

namespace {

// Longer texts are never shown whole: the report cuts at far less, and a
// device ID is read no further (pcl/device_id.h).
constexpr std::size_t kMaxText = 1024;

std::optional<int> attribute_integer(ipp_t* answer, const char* name, ipp_tag_t tag)
{
    const CupsLibrary& cups = cups_library();
    if (ipp_attribute_t* attribute = cups.ippFindAttribute(answer, name, tag))
        return cups.ippGetInteger(attribute, 0);
    return std::nullopt;
}

}  // namespace

std::string attribute_text(ipp_t* answer, const char* name)
{
    const std::vector<std::string> texts = attribute_texts(answer, name, 1);
    return texts.empty() ? std::string() : texts.front();
}

std::vector<std::string> attribute_texts(ipp_t* answer, const char* name, std::size_t limit)
{
    const CupsLibrary& cups = cups_library();
    std::vector<std::string> texts;
    ipp_attribute_t* attribute = cups.ippFindAttribute(answer, name, IPP_TAG_ZERO);
    if (!attribute)
        return texts;
    const int count = std::min<int>(cups.ippGetCount(attribute), static_cast<int>(limit));
    for (int i = 0; i < count; ++i)
        if (const char* text = cups.ippGetString(attribute, i, nullptr))
            texts.emplace_back(std::string_view(text).substr(0, kMaxText));
    return texts;
}

QueueStatus printer_status_from(ipp_t* answer)
{
    const CupsLibrary& cups = cups_library();
    QueueStatus status;
    status.queue = attribute_text(answer, "printer-name");
    status.make_and_model = attribute_text(answer, "printer-make-and-model");
    status.state_message = attribute_text(answer, "printer-state-message");
    status.state = attribute_integer(answer, "printer-state", IPP_TAG_ENUM);
    if (cups.ippFindAttribute(answer, "printer-state-reasons", IPP_TAG_KEYWORD))
        status.state_reasons = attribute_texts(answer, "printer-state-reasons", kMaxStateReasons);
    if (ipp_attribute_t* accepting = cups.ippFindAttribute(answer, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN))
        status.accepting_jobs = cups.ippGetBoolean(accepting, 0) != 0;
    status.queued_jobs = attribute_integer(answer, "queued-job-count", IPP_TAG_INTEGER);
    status.device_id = attribute_text(answer, "printer-device-id");
    status.impressions = attribute_integer(answer, "printer-impressions-completed", IPP_TAG_INTEGER);
    status.media_sheets = attribute_integer(answer, "printer-media-sheets-completed", IPP_TAG_INTEGER);
    MarkerLists markers;
    for (const char* name : kMarkerAttributes)
        if (ipp_attribute_t* attribute = cups.ippFindAttribute(answer, name, IPP_TAG_ZERO))
            markers.take(attribute, name);
    status.supplies = markers.supplies();
    return status;
}

bool MarkerLists::take(ipp_attribute_t* attribute, std::string_view name)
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
    for (int i = 0; i < count; ++i) {
        const char* text = cups.ippGetString(attribute, i, nullptr);
        texts->emplace_back(text ? std::string_view(text).substr(0, kMaxText) : std::string_view());
    }
    return true;
}

std::vector<PrinterSupply> MarkerLists::supplies() const { return supplies_from_markers(names, types, levels); }

}  // namespace qv
