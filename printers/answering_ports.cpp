#include "printers/answering_ports.h"

#include <optional>

#include "process/held_signals.h"
#include "process/host_clock.h"
#include "printers/host_ports.h"
#include "network/ipp_printer_device.h"
#include "network/ipp_printer_status.h"
#include "network/print_queue_device.h"
#include "network/print_queue_status.h"
#include "network/printer_agent_query.h"
#include "devices/printer_device.h"
#include "devices/serial_device.h"
#include "network/socket_device.h"
#include "base/fatal_error.h"
#include "port/open_failure.h"
#include "port/port_map.h"
#include "port/serial_port.h"

namespace qv {

namespace {

void write_job(ByteDevice& device, std::string_view job)
{
    for (const char c : job)
        device.write_byte(static_cast<std::uint8_t>(c));
}

// The ports themselves, unheld: HeldAnswers holds the ending signals over
// their sending alone, and lets them through before the listening.
class SocketAnswers final : public AnsweringPort {
public:
    explicit SocketAnswers(const PortTarget& target) : device_(target.path, target.tcp_port) {}
    // Out whole once our side has ended after it: a printer may wait for
    // the end of the data before it answers.
    void send(std::string_view job) override
    {
        write_job(device_, job);
        device_.end_job();
    }
    ListenEnd listen(const AnswerFeed& feed) override { return device_.listen(feed); }
    void close() noexcept override { device_.close(); }

private:
    SocketDevice device_;
};

class PrinterAnswers final : public AnsweringPort {
public:
    explicit PrinterAnswers(const std::string& path) : device_(PrinterDevice::open_answering(path)) {}
    void send(std::string_view job) override { write_job(*device_, job); }
    ListenEnd listen(const AnswerFeed& feed) override { return device_->listen(feed, kAnswerLimit); }
    std::optional<std::string> device_id() override { return device_->device_id(); }
    void close() noexcept override { device_->close(); }

private:
    std::unique_ptr<PrinterDevice> device_;
};

class SerialAnswers final : public AnsweringPort {
public:
    explicit SerialAnswers(const std::string& path)
        : port_(SerialPort::open([&] { return std::make_unique<SerialDevice>(path); },
                                 host_clock()))
    {
    }
    // Out whole once it has left the line, not only the program.
    void send(std::string_view job) override
    {
        port_->write_text(job);
        port_->drain_sent();
    }
    ListenEnd listen(const AnswerFeed& feed) override { return port_->listen(feed, kAnswerLimit); }
    void close() noexcept override { port_->close(); }

private:
    std::unique_ptr<SerialPort> port_;
};

// A job that goes as one whole document and cannot be answered: the
// spooler passes a raw job on and gives the printer's answers to no one,
// and an IPP job has no answer channel.
template <typename Device>
class WholeDocumentJob final : public AnsweringPort {
public:
    template <typename Target>
    explicit WholeDocumentJob(const Target& target) : device_(target) {}
    void send(std::string_view job) override
    {
        write_job(device_, job);
        device_.finish();
    }
    ListenEnd listen(const AnswerFeed&) override { return ListenEnd::CannotRead; }
    void close() noexcept override { device_.close(); }

private:
    Device device_;
};

// The ending signals held off from the job's first byte until it is out
// whole, as for a menu command; the opening and the wait for answers may
// be ended at once (a held serial device is given back by the way out).
class HeldAnswers final : public AnsweringPort {
public:
    explicit HeldAnswers(const std::function<std::unique_ptr<AnsweringPort>()>& open) : port_(open) {}
    ~HeldAnswers() override { close(); }

    void send(std::string_view job) override
    {
        port_.sending().send(job);
        port_.let_go();
    }
    ListenEnd listen(const AnswerFeed& feed) override { return port_->listen(feed); }
    std::optional<std::string> device_id() override { return port_->device_id(); }
    void close() noexcept override { port_.close(); }

private:
    HeldOpen<AnsweringPort> port_;
};

std::unique_ptr<AnsweringPort> open_target(const PortTarget& target)
{
    switch (target.kind) {
    case PortTarget::Kind::Socket: return std::make_unique<SocketAnswers>(target);
    case PortTarget::Kind::PrintQueue: return std::make_unique<WholeDocumentJob<PrintQueueDevice>>(target.path);
    case PortTarget::Kind::IppPrinter: return std::make_unique<WholeDocumentJob<IppPrinterDevice>>(target);
    case PortTarget::Kind::SerialDevice: return std::make_unique<SerialAnswers>(target.path);
    case PortTarget::Kind::ParallelDevice: return std::make_unique<PrinterAnswers>(target.path);
    case PortTarget::Kind::Unusable: break;
    }
    open_failed(ErrorCode::DeviceUnavailable, OpenCause::NotADestination);
}

}  // namespace

PortTarget HostAnsweringPorts::target(PortName port) const
{
    return resolve_port(port, lpt1_ ? with_lpt1(host_lookup(), *lpt1_) : host_lookup());
}

bool HostAnsweringPorts::answers_over_ipp(PortName port)
{
    const PortTarget::Kind kind = target(port).kind;
    return kind == PortTarget::Kind::PrintQueue || kind == PortTarget::Kind::IppPrinter;
}

QueueStatus HostAnsweringPorts::ipp_status(PortName port)
{
    const PortTarget chosen = target(port);
    return opened_as(port, chosen, [&] {
        return chosen.kind == PortTarget::Kind::IppPrinter ? ipp_printer_status(chosen) : print_queue_status(chosen.path);
    });
}

bool HostAnsweringPorts::listens_alongside(PortName port) { return target(port).kind == PortTarget::Kind::Socket; }

std::unique_ptr<AnsweringPort> HostAnsweringPorts::open_answering(PortName port)
{
    const PortTarget chosen = target(port);
    return std::make_unique<HeldAnswers>([&] { return opened_as(port, chosen, [&] { return open_target(chosen); }); });
}

std::unique_ptr<AgentQuery> HostAnsweringPorts::ask_agent(PortName port)
{
    const PortTarget chosen = target(port);
    if (chosen.kind != PortTarget::Kind::Socket)
        return nullptr;
    const std::optional<AgentSettings> settings = host_agent_settings();
    if (!settings)
        return nullptr;
    return start_agent_query(chosen.path, *settings, host_network_limits());
}

}  // namespace qv
