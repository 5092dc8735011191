#include "main/status_json.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "main/destination_arguments.h"
#include "main/status_report.h"
#include "pcl/pjl_job.h"

namespace qv {

namespace {

using nlohmann::json;

enum class FieldKind { Text, Count, YesNo, Supply, Settings };

struct Field {
    std::string_view label;
    std::string_view name;
    FieldKind kind;
};

// The report's labels and their names in JSON.
constexpr std::array<Field, 16> kFields{{
    {"Printer", "printer", FieldKind::Text},
    {"Status", "status", FieldKind::Text},
    {"Pages", "pages", FieldKind::Count},
    {"Sheets", "sheets", FieldKind::Count},
    {"Defaults", "defaults", FieldKind::Settings},
    {"Maker", "maker", FieldKind::Text},
    {"Model", "model", FieldKind::Text},
    {"Languages", "languages", FieldKind::Text},
    {"Warning", "warning", FieldKind::Text},
    {"Queue", "queue", FieldKind::Text},
    {"Reasons", "reasons", FieldKind::Text},
    {"Accepting jobs", "accepting_jobs", FieldKind::YesNo},
    {"Queued jobs", "queued_jobs", FieldKind::Count},
    {"Supplies", "supplies", FieldKind::Supply},
    {"Description", "description", FieldKind::Text},
    {"Conditions", "conditions", FieldKind::Text},
}};

const Field* field_labelled(std::string_view label)
{
    for (const Field& field : kFields)
        if (field.label == label)
            return &field;
    return nullptr;
}

// Where PJL and SNMP could both give a count, the report says which did:
// "1234 (from SNMP)" is SNMP's count.
std::optional<std::string_view> count_source(std::string_view& text)
{
    for (std::string_view source : {"PJL", "SNMP"}) {
        const std::string suffix = " (from " + std::string(source) + ")";
        if (text.ends_with(suffix)) {
            text.remove_suffix(suffix.size());
            return source;
        }
    }
    return std::nullopt;
}

json count_value(std::string_view text)
{
    if (!text.empty() && text.size() <= 18 &&
        text.find_first_not_of("0123456789") == std::string_view::npos)
        return std::stoull(std::string(text));
    return text;
}

// "NAME (KIND): LEVEL": the level after the last "): ", which no level
// holds, and the kind in the last parenthesis before it, which no kind
// holds; the name may hold anything.
json supply_value(std::string_view text)
{
    const std::size_t level_at = text.rfind("): ");
    const std::size_t kind_at = level_at == std::string_view::npos ? level_at : text.rfind(" (", level_at);
    if (kind_at == std::string_view::npos)
        return {{"name", text}, {"kind", nullptr}, {"level", nullptr}};
    return {{"name", text.substr(0, kind_at)},
            {"kind", text.substr(kind_at + 2, level_at - kind_at - 2)},
            {"level", text.substr(level_at + 3) == "unknown" ? json(nullptr) : json(text.substr(level_at + 3))}};
}

// The count of "N more not shown", the supplies line after the most shown:
// a supply's own line always ends in "(KIND): LEVEL", so no name makes one.
std::optional<json> supplies_not_shown(std::string_view text)
{
    if (!text.ends_with(kMoreSuppliesNotShown) || text.find("): ") != std::string_view::npos)
        return std::nullopt;
    return count_value(text.substr(0, text.size() - kMoreSuppliesNotShown.size()));
}

bool starts_with_setting(std::string_view text)
{
    return std::any_of(kSettableDefaults.begin(), kSettableDefaults.end(), [&](std::string_view variable) {
        return text.starts_with(variable) && text.substr(variable.size()).starts_with('=');
    });
}

// "ORIENTATION=PORTRAIT, COPIES=1" as {"ORIENTATION": "PORTRAIT", ...}. A
// setting starts only at a variable the report names, so a value holding
// ", " stays whole.
json settings_value(std::string_view text)
{
    if (!starts_with_setting(text))
        return text;
    json settings = json::object();
    while (!text.empty()) {
        std::size_t end = text.find(", ");
        while (end != std::string_view::npos && !starts_with_setting(text.substr(end + 2)))
            end = text.find(", ", end + 2);
        const std::string_view setting = text.substr(0, end);
        const std::size_t equals = setting.find('=');
        settings[std::string(setting.substr(0, equals))] = setting.substr(equals + 1);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 2);
    }
    return settings;
}

json field_value(const Field& field, std::string_view text)
{
    if (text == "unknown")
        return nullptr;
    switch (field.kind) {
    case FieldKind::Count:
        return count_value(text);
    case FieldKind::YesNo:
        return text == "yes" ? json(true) : text == "no" ? json(false) : json(text);
    case FieldKind::Supply:
        return supply_value(text);
    case FieldKind::Settings:
        return settings_value(text);
    case FieldKind::Text:
        break;
    }
    return text;
}

}  // namespace

std::string status_json_line(const DestinationStatus& status)
{
    json object;
    object["destination"] = shown_destination(status.destination);
    for (std::string_view line : report_lines(status.answer.report)) {
        const std::size_t colon = line.find(": ");
        const Field* field = colon == std::string_view::npos ? nullptr : field_labelled(line.substr(0, colon));
        if (!field) {
            object["notes"].push_back(line);
            continue;
        }
        std::string_view text = line.substr(colon + 2);
        if (field->kind == FieldKind::Count)
            if (const std::optional<std::string_view> source = count_source(text))
                object[std::string(field->name) + "_from"] = *source;
        if (field->kind == FieldKind::Supply)
            if (std::optional<json> more = supplies_not_shown(text)) {
                object["supplies_not_shown"] = std::move(*more);
                continue;
            }
        json value = field_value(*field, text);
        if (field->kind == FieldKind::Supply)
            object[std::string(field->name)].push_back(std::move(value));
        else
            object[std::string(field->name)] = std::move(value);
    }
    // The failure's report line names the module; its other lines,
    // before or after it, are advice.
    const std::vector<std::string_view> failure = report_lines(status.answer.failure);
    if (!failure.empty()) {
        std::size_t report_at = 0;
        for (std::size_t i = 0; i < failure.size(); ++i)
            if (failure[i].find(" in module ") != std::string_view::npos)
                report_at = i;
        object["failure"] = failure[report_at];
        std::string advice;
        for (std::size_t i = 0; i < failure.size(); ++i)
            if (i != report_at)
                advice += (advice.empty() ? "" : " ") + std::string(failure[i]);
        object["advice"] = advice.empty() ? json(nullptr) : json(advice);
    }
    object["exit_status"] = status.answer.exit_status;
    // Every value is the report's escaped text, so ASCII; should anything
    // else slip in, it is replaced rather than thrown over.
    return object.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
}

}  // namespace qv
