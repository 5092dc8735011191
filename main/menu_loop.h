// The whole life of the program after start-up: paint the menu, then turn
// key presses into printer commands, or --defaults jobs, until Esc.
#pragma once

#include <string_view>

#include "main/fatal_report.h"
#include "main/menu_keys.h"
#include "main/startup_options.h"
#include "port/open_port.h"
#include "screen/console.h"

namespace qv {

inline constexpr std::string_view kTestLine = "Please support the Shareware concept!";

struct PrinterDefaults;

// Runs the program on the console and returns its exit status: 0 for Esc
// and for the end of redirected input, the error code after a failure.
// With defaults, the menu's keys set the printer's defaults (--defaults).
int run_program(Console& console, PortOpener& ports, ReportOutput& output,
                std::string_view command_line_text, PrinterDefaults* defaults = nullptr);
// The same with keys of the caller's (--defaults for several printers).
int run_program(Console& console, PortOpener& ports, ReportOutput& output, std::string_view command_line_text,
                MenuKeys& keys);

// One key at a time until Esc, each turned into what `keys` makes of it;
// F1 prints the test line through the channel in every mode. Throws
// FatalError or InputEnded.
void run_menu_loop(Console& console, PortOpener& ports, PortName port, MenuKeys& keys);

}  // namespace qv
