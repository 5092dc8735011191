// What the program has been started to do: the menu, or one of the modes
// chosen by an argument that stands whole.
#pragma once

namespace qv {

enum class RunMode {
    Menu,
    Status,    // --status: ask the printer, print a report, end
    Defaults,  // --defaults: the menu, whose keys set the printer's defaults
};

// "--status" or "--defaults" wherever it stands (the first of them wins);
// the menu otherwise. Like --help, only the whole argument counts.
RunMode run_mode(int argc, const char* const argv[]);

}  // namespace qv
