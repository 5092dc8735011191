// quorvantelle: a full-screen set-up utility for PCL 5 laser printers.

#include <cstdio>
#include <string>

#include "host/host_console.h"
#include "host/host_ports.h"
#include "host/standard_streams.h"
#include "main/menu_loop.h"
#include "main/startup_options.h"
#include "main/usage.h"
#include "screen/console.h"

namespace {

// Not even /dev/null could stand in for a closed standard stream: the
// program cannot run safely (EX_OSERR).
constexpr int kNoStandardStreams = 71;

}  // namespace

int main(int argc, char* argv[])
{
    // Before anything is opened: a closed input is then the end of input.
    if (!qv::open_missing_standard_streams())
        return kNoStandardStreams;
    // Answered before the terminal is touched, and nothing else is done.
    if (const qv::InfoRequest request = qv::info_request(argc, argv); request != qv::InfoRequest::None) {
        const std::string text = request == qv::InfoRequest::Help ? qv::usage_text() : qv::version_text();
        std::fwrite(text.data(), 1, text.size(), stdout);
        return 0;
    }
    const auto host = qv::HostConsole::open();
    qv::Console console(host->display(), host->keys());
    qv::HostPortOpener ports;
    const int status = qv::run_program(console, ports, *host, qv::command_line_text(argc, argv));
    host->restore();
    return status;
}
