// Options found anywhere in the command-line text: "M" for grey on black,
// a digit 1 to 4 for a serial port.
#pragma once

#include <string>
#include <string_view>

#include "port/port_name.h"
#include "screen/colours.h"

namespace qv {

struct StartupSettings {
    ColourPair colours = kMenuColours;
    PortName port = PortName::Lpt1;
    bool operator==(const StartupSettings&) const = default;
};

// The arguments after the program's name joined by single spaces, leading
// spaces removed and a to z made A to Z.
std::string command_line_text(int argc, const char* const argv[]);

void read_startup_options(std::string_view command_line_text, StartupSettings& settings);

}  // namespace qv
