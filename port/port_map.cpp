#include "port/port_map.h"

namespace qv {

std::string port_variable(PortName port)
{
    std::string name(port_name_text(port));
    name.pop_back();  // the ":"
    return "QUORVANTELLE_" + name;
}

PortTarget resolve_port(PortName port, const HostLookup& host)
{
    const auto mapped = host.environment(port_variable(port));
    if (port == PortName::Lpt1) {
        if (mapped && !mapped->empty())
            return {PortTarget::Kind::ParallelDevice, *mapped};
        // A parallel port where the machine has one, else the first USB printer.
        if (!host.exists("/dev/lp0") && host.exists("/dev/usb/lp0"))
            return {PortTarget::Kind::ParallelDevice, "/dev/usb/lp0"};
        return {PortTarget::Kind::ParallelDevice, "/dev/lp0"};
    }
    if (mapped && !mapped->empty())
        return {PortTarget::Kind::SerialDevice, *mapped};
    const int unit = static_cast<int>(port) - static_cast<int>(PortName::Com1);
    return {PortTarget::Kind::SerialDevice, "/dev/ttyS" + std::to_string(unit)};
}

}  // namespace qv
