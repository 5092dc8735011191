// The system's only way to the printer: one command, one opening.
#pragma once

#include <string>
#include <string_view>

#include "port/open_port.h"
#include "port/parallel_port.h"
#include "port/port_name.h"

namespace qv {

using CommandText = std::string;

// Opens the port, writes the command and its line end (with eject, a form
// feed and a second line end), and closes the port. Throws FatalError on
// the first failure, after closing what it opened.
void send_command(PortOpener& ports, PortName port, std::string_view command, bool eject);

}  // namespace qv
