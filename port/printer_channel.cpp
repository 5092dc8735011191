#include "port/printer_channel.h"

namespace qv {

void send_command(PortOpener& ports, PortName port, std::string_view command, bool eject)
{
    const std::unique_ptr<OpenPort> open = ports.open(port);
    // Bytes handed over before a failure stay handed over: the port is
    // closed by its destructor on the way out and nothing is repeated.
    open->write_text(command);
    open->write_line_end();
    if (eject) {
        open->write_text("\f");
        open->write_line_end();
    }
    open->finish();
    open->close();
}

}  // namespace qv
