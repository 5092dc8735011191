// The menu keys that set the printer's own user defaults (--defaults):
// what each key puts in the printer's non-volatile memory, asked as the
// normal menu asks.
#pragma once

#include <string_view>
#include <vector>

#include "pcl/pjl_job.h"
#include "screen/console.h"

namespace qv {

// The largest number of copies a default may hold.
inline constexpr int kMostDefaultCopies = 999;

struct DefaultsChoice {
    enum class Kind {
        Settings,        // send these
        Nothing,         // an answer that sends nothing in the menu sends nothing here
        ValueTooLarge,   // R above kMostDefaultCopies
        NotADefault,     // a menu key with no printer default
        NotAMenuKey,     // a key the menu does not know
    };
    Kind kind = Kind::NotAMenuKey;
    std::vector<PjlSetting> settings;
    bool operator==(const DefaultsChoice&) const = default;
};

// For an upper-case key: E, F, G, O, P and Q set one value; H asks for the
// binding edge and R for the copies, exactly as the menu does.
DefaultsChoice printer_defaults_for(Console& console, std::string_view key);

}  // namespace qv
