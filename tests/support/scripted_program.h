// The whole program on a console of scripted keys and recording ports.
#pragma once

#include <string_view>

#include "main/menu_loop.h"
#include "support/scripted_console.h"

namespace qv::test {

struct ScriptedProgram {
    int run(std::string_view command_line = "") { return run_program(console, ports, output, command_line); }

    NullDisplay display;
    ScriptedKeys keys;
    Console console{display, keys};
    RecordingPorts ports;
    RecordedOutput output;
};

}  // namespace qv::test
