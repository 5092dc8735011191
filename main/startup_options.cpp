#include "main/startup_options.h"

#include <algorithm>

#include "base/ascii_text.h"
#include "screen/console.h"

namespace qv {

std::string command_line_text(int argc, const char* const argv[])
{
    std::string text;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            text += ' ';
        text += argv[i];
    }
    text.erase(0, std::min(text.find_first_not_of(' '), text.size()));
    return upper_case(text);
}

void read_startup_options(std::string_view text, StartupSettings& settings)
{
    for (char c : text)
        if (c == 'M')
            settings.colours = kMonochromeColours;
    for (char c : text) {
        switch (c) {
        case '1': settings.port = PortName::Com1; break;
        case '2': settings.port = PortName::Com2; break;
        case '3': settings.port = PortName::Com3; break;
        case '4': settings.port = PortName::Com4; break;
        default: break;
        }
    }
}

}  // namespace qv
