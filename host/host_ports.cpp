#include "host/host_ports.h"

#include <unistd.h>

#include <cstdlib>

#include "host/printer_device.h"
#include "port/fatal_error.h"
#include "port/port_map.h"

namespace qv {

namespace {

HostLookup host_lookup()
{
    return {
        [](const std::string& name) -> std::optional<std::string> {
            if (const char* value = std::getenv(name.c_str()))
                return std::string(value);
            return std::nullopt;
        },
        [](const std::string& path) { return ::access(path.c_str(), F_OK) == 0; },
    };
}

}  // namespace

std::unique_ptr<OpenPort> HostPortOpener::open(PortName port)
{
    // Serial ports come with their own opener; until then there is none.
    if (is_serial(port))
        throw FatalError(ErrorCode::DeviceUnavailable, call_sites::send_command);

    const PortTarget target = resolve_port(port, host_lookup());
    return std::make_unique<ParallelPort>(lpt1_, std::make_unique<PrinterDevice>(target.path));
}

}  // namespace qv
