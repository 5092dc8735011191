#include "pcl/printer_defaults.h"

#include <array>

#include "pcl/duplex_command.h"
#include "pcl/numeric_commands.h"

namespace qv {

namespace {

struct DefaultRow {
    char key;
    std::string_view variable;
    std::string_view value;
};

constexpr std::array<DefaultRow, 6> kOneValueKeys{{
    {'E', "ORIENTATION", "PORTRAIT"},
    {'F', "ORIENTATION", "LANDSCAPE"},
    {'G', "DUPLEX", "OFF"},
    {'O', "PAPER", "LETTER"},
    {'P', "PAPER", "LEGAL"},
    {'Q', "PAPER", "COM10"},
}};

// The menu's other keys: they have no printer default.
constexpr std::string_view kOtherMenuKeys = "ABCDIJKLMNSTUVWXY12345678";

DefaultsChoice settings(std::vector<PjlSetting> values) { return {DefaultsChoice::Kind::Settings, std::move(values)}; }

}  // namespace

DefaultsChoice printer_defaults_for(Console& console, std::string_view key)
{
    if (key.size() != 1)
        return {};
    const char k = key.front();
    for (const DefaultRow& row : kOneValueKeys)
        if (row.key == k)
            return settings({{std::string(row.variable), std::string(row.value)}});
    if (k == 'H') {
        switch (ask_binding_edge(console)) {
        case Binding::Long: return settings({{"DUPLEX", "ON"}, {"BINDING", "LONGEDGE"}});
        case Binding::Short: return settings({{"DUPLEX", "ON"}, {"BINDING", "SHORTEDGE"}});
        case Binding::Neither: return {DefaultsChoice::Kind::Nothing, {}};
        }
    }
    if (k == 'R') {
        const std::int16_t copies = ask_numeric_answer(console, key).value_or(0);
        if (copies <= 0)
            return {DefaultsChoice::Kind::Nothing, {}};
        if (copies > kMostDefaultCopies)
            return {DefaultsChoice::Kind::ValueTooLarge, {}};
        return settings({{"COPIES", std::to_string(copies)}});
    }
    if (kOtherMenuKeys.find(k) != std::string_view::npos)
        return {DefaultsChoice::Kind::NotADefault, {}};
    return {};
}

}  // namespace qv
