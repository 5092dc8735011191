// What the menu's keys do: the one thing the menu and --defaults do not
// share. The menu loop reads the keys and handles Esc and F1 for both.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "port/port_name.h"
#include "screen/console.h"

namespace qv {

// The room on the prompt row for what a key says, from column 3 to the
// box's inner edge.
inline constexpr std::size_t kPromptRoom = 34;

class MenuKeys {
public:
    virtual ~MenuKeys() = default;
    // On the prompt row from the start until the first key; none if empty.
    virtual std::string_view hint() const { return {}; }
    // Acts on an upper-case key (not Esc, not F1) for the port, asking on
    // the prompt row where the key asks; returns what the prompt row says
    // until the next key, empty for nothing. Throws FatalError.
    virtual std::string press(Console& console, PortName port, std::string_view key) = 0;
};

}  // namespace qv
