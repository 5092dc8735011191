#include "host/host_ports.h"

#include <unistd.h>

#include <cstdlib>

#include "host/printer_device.h"
#include "host/serial_device.h"
#include "port/port_map.h"
#include "port/serial_port.h"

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
    const PortTarget target = resolve_port(port, host_lookup());
    if (target.kind == PortTarget::Kind::SerialDevice)
        return SerialPort::open([&] { return std::make_unique<SerialDevice>(target.path); },
                                std::make_unique<HostTickClock>());
    return std::make_unique<ParallelPort>(lpt1_, std::make_unique<PrinterDevice>(target.path));
}

}  // namespace qv
