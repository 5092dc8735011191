// The menu key H: asks for the binding edge, then builds the duplex command.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "screen/console.h"

namespace qv {

enum class Binding { Long, Short, Neither };

// Asks on the prompt row for the binding edge, "(L)ong or (Short) Edge
// Binding?", and reads one key: L, S, or anything else for neither.
Binding ask_binding_edge(Console& console);

// The command for the upper-case key "H", empty when the answer is neither
// L nor S, or nothing for any other key.
std::optional<std::string> duplex_command(Console& console, std::string_view key);

}  // namespace qv
