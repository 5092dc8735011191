// quorvantelle: a full-screen set-up utility for PCL 5 laser printers.

#include "host/host_console.h"
#include "host/host_ports.h"
#include "main/menu_loop.h"
#include "main/startup_options.h"
#include "screen/console.h"

int main(int argc, char* argv[])
{
    const auto host = qv::HostConsole::open();
    qv::Console console(host->display(), host->keys());
    qv::HostPortOpener ports;
    const int status = qv::run_program(console, ports, *host, qv::command_line_text(argc, argv));
    host->restore();
    return status;
}
