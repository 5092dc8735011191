#include "printers/host_ports.h"

#include <unistd.h>

#include <cstdlib>

#include "base/fatal_error.h"
#include "process/held_signals.h"
#include "process/host_clock.h"
#include "network/ipp_printer_device.h"
#include "network/print_queue_device.h"
#include "devices/printer_device.h"
#include "devices/serial_device.h"
#include "network/socket_device.h"
#include "port/open_failure.h"
#include "port/port_map.h"
#include "port/serial_port.h"

namespace qv {

HostLookup host_lookup(const std::string& root)
{
    // The port map's paths are absolute; under "/" they are used as they are.
    const std::string prefix = root == "/" ? std::string() : root;
    return {
        [](const std::string& name) -> std::optional<std::string> {
            if (const char* value = std::getenv(name.c_str()))
                return std::string(value);
            return std::nullopt;
        },
        [prefix](const std::string& path) { return ::access((prefix + path).c_str(), F_OK) == 0; },
    };
}

namespace {

// LPT1:'s device: the local printer, or a network printer, IPP printer or print queue,
// each written by the parallel byte rule just the same.
std::unique_ptr<ByteDevice> lpt1_device(const PortTarget& target)
{
    switch (target.kind) {
    case PortTarget::Kind::Socket: return std::make_unique<SocketDevice>(target.path, target.tcp_port);
    case PortTarget::Kind::PrintQueue: return std::make_unique<PrintQueueDevice>(target.path);
    case PortTarget::Kind::IppPrinter: return std::make_unique<IppPrinterDevice>(target);
    case PortTarget::Kind::Unusable: open_failed(ErrorCode::DeviceUnavailable, OpenCause::NotADestination);
    default: return std::make_unique<PrinterDevice>(target.path);
    }
}

std::unique_ptr<OpenPort> open_host_port(PortName port, PrinterUnitState& lpt1)
{
    const PortTarget target = resolve_port(port, host_lookup());
    return opened_as(port, target, [&]() -> std::unique_ptr<OpenPort> {
        if (target.kind == PortTarget::Kind::SerialDevice)
            return SerialPort::open([&] { return std::make_unique<SerialDevice>(target.path); }, host_clock());
        return std::make_unique<ParallelPort>(lpt1, lpt1_device(target));
    });
}

// A menu command's port, held from its first byte until it is closed
// (process/held_signals.h).
class HeldPort final : public OpenPort {
public:
    HeldPort(PortName port, PrinterUnitState& lpt1) : port_([&] { return open_host_port(port, lpt1); }) {}
    ~HeldPort() override { close(); }

    void write_text(std::string_view text) override { port_.sending().write_text(text); }
    void write_line_end() override { port_.sending().write_line_end(); }
    void finish() override { port_.sending().finish(); }
    void close() noexcept override { port_.close(); }

private:
    HeldOpen<OpenPort> port_;
};

}  // namespace

std::unique_ptr<OpenPort> HostPortOpener::open(PortName port) { return std::make_unique<HeldPort>(port, lpt1_); }

}  // namespace qv
