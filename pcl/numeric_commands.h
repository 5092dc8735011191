// The menu keys that ask for a whole number before they build: I, J, K, L
// and R.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "screen/console.h"

namespace qv {

// Asks the question of an upper-case key of these on the prompt row, as
// the menu does ("Number Of Copies:" for R), and gives the typed number;
// nothing, and nothing asked, for any other key.
std::optional<std::int16_t> ask_numeric_answer(Console& console, std::string_view key);

// The command for an upper-case key, empty when the answer is refused, or
// nothing when the key is not one of these.
std::optional<std::string> numeric_command(Console& console, std::string_view key);

}  // namespace qv
