#include "pcl/device_id.h"

#include <algorithm>
#include <array>

#include "base/ascii_text.h"
#include "pcl/pjl_answers.h"

namespace qv {

namespace {

std::string kept(std::string_view value) { return std::string(trimmed(value).substr(0, kMaxPjlValue)); }

enum class Field { Maker, Model, Languages };

struct KeyRow {
    std::string_view key;
    Field field;
};

constexpr std::array<KeyRow, 6> kKeys{{
    {"MFG", Field::Maker},
    {"MANUFACTURER", Field::Maker},
    {"MDL", Field::Model},
    {"MODEL", Field::Model},
    {"CMD", Field::Languages},
    {"COMMAND SET", Field::Languages},
}};

std::vector<std::string> language_list(std::string_view value)
{
    std::vector<std::string> languages;
    while (!value.empty()) {
        const auto comma = value.find(',');
        const std::string language = kept(value.substr(0, comma));
        if (!language.empty())
            languages.push_back(language);
        if (comma == std::string_view::npos)
            break;
        value.remove_prefix(comma + 1);
    }
    return languages;
}

}  // namespace

DeviceId parse_device_id(std::string_view text)
{
    text = text.substr(0, kMaxDeviceId);
    DeviceId id;
    bool seen[3] = {false, false, false};
    while (!text.empty()) {
        const auto semicolon = text.find(';');
        const std::string_view pair = text.substr(0, semicolon);
        text = semicolon == std::string_view::npos ? std::string_view{} : text.substr(semicolon + 1);
        const auto colon = pair.find(':');
        if (colon == std::string_view::npos)
            continue;
        const std::string key = upper_case(trimmed(pair.substr(0, colon)));
        const std::string_view value = pair.substr(colon + 1);
        for (const KeyRow& row : kKeys) {
            auto& done = seen[static_cast<int>(row.field)];
            if (row.key != key || done)
                continue;
            done = true;
            switch (row.field) {
            case Field::Maker: id.maker = kept(value); break;
            case Field::Model: id.model = kept(value); break;
            case Field::Languages: id.languages = language_list(value); break;
            }
        }
    }
    return id;
}

bool lists_pcl(const DeviceId& id)
{
    return std::any_of(id.languages.begin(), id.languages.end(), [](const std::string& language) {
        const std::string name = upper_case(language);
        return name == "PCL" || name.starts_with("PCL5") || name.starts_with("PCL 5");
    });
}

}  // namespace qv
