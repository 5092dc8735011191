#include "pcl/duplex_command.h"

#include "base/ascii_text.h"
#include "screen/prompt_line.h"

namespace qv {

Binding ask_binding_edge(Console& console)
{
    move_to_prompt_line(console);
    console.write_line("(L)ong or (Short) Edge Binding?");
    const std::string answer = upper_case(std::string(1, static_cast<char>(console.get_key())));
    if (answer == "L")
        return Binding::Long;
    if (answer == "S")
        return Binding::Short;
    return Binding::Neither;
}

std::optional<std::string> duplex_command(Console& console, std::string_view key)
{
    if (key != "H")
        return std::nullopt;
    switch (ask_binding_edge(console)) {
    case Binding::Long: return "\x1B&l1S";
    case Binding::Short: return "\x1B&l2S";
    case Binding::Neither: break;
    }
    return std::string();
}

}  // namespace qv
