// The menu keys that ask for a whole number before they build: I, J, K, L
// and R.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "screen/console.h"

namespace qv {

// The command for an upper-case key, empty when the answer is refused, or
// nothing when the key is not one of these.
std::optional<std::string> numeric_command(Console& console, std::string_view key);

}  // namespace qv
