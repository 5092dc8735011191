#include "pcl/duplex_command.h"

#include "base/ascii_text.h"
#include "screen/prompt_line.h"

namespace qv {

std::optional<std::string> duplex_command(Console& console, std::string_view key)
{
    if (key != "H")
        return std::nullopt;
    move_to_prompt_line(console);
    console.write_line("(L)ong or (Short) Edge Binding?");
    const std::string answer = upper_case(std::string(1, static_cast<char>(console.get_key())));
    if (answer == "L")
        return "\x1B&l1S";
    if (answer == "S")
        return "\x1B&l2S";
    return std::string();
}

}  // namespace qv
