// The menu keys that send one fixed PCL 5 or HP-GL/2 command.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qv {

// The command of an upper-case menu key, or nothing when the key is not
// one of the fixed commands.
std::optional<std::string> fixed_command(std::string_view key);

}  // namespace qv
