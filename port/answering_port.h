// A printer port that is asked as well as told: one job goes out and what
// the printer says back is read, within bounds, on the same opening.
#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "port/port_name.h"
#include "port/printer_agent.h"
#include "port/printer_supplies.h"

namespace qv {

// How long a local printer or a serial port has for its answers after the
// last byte of the job went out. A network printer has the network limits.
inline constexpr std::chrono::milliseconds kAnswerLimit{10'000};

// Takes the bytes a printer sends back as they come; true once it has
// every answer it waits for, so that reading can stop.
using AnswerFeed = std::function<bool(std::string_view bytes)>;

// How the reading of answers ended.
enum class ListenEnd {
    Complete,    // the feed had every answer
    Silent,      // the limit passed, or the printer closed or hung up, before that
    CannotRead,  // this port gives nothing back: its reads end at once or are refused
    Closed,      // a network printer closed the connection without a word
};

class AnsweringPort {
public:
    virtual ~AnsweringPort() = default;
    // Hands the job over as it stands (no line end, no byte rule); returns
    // once it is out whole. Throws FatalError when it cannot be handed over.
    virtual void send(std::string_view job) = 0;
    // Feeds what comes back to the job sent until the feed has all, the
    // printer has gone quiet past the limit, or the port cannot read.
    // Throws FatalError when reading fails.
    virtual ListenEnd listen(const AnswerFeed& feed) = 0;
    // The IEEE 1284 device ID, where the device gives one.
    virtual std::optional<std::string> device_id() { return std::nullopt; }
    // Gives the port back; never fails.
    virtual void close() noexcept = 0;
};

// One port among several whose answers are awaited together, its job
// already out: how its listening ended, or the FatalError it threw.
struct AwaitedAnswers {
    AnsweringPort* port = nullptr;
    AnswerFeed feed;
    ListenEnd end = ListenEnd::Silent;
    std::exception_ptr failure{};
};

// One port among several opened at once: the port once it is open, or
// the FatalError its opening threw.
struct AwaitedOpening {
    std::function<std::unique_ptr<AnsweringPort>()> open;
    std::unique_ptr<AnsweringPort> port{};
    std::exception_ptr failure{};
};

class AnswersTogether {
public:
    virtual ~AnswersTogether() = default;
    // Opens every port at once and returns once every opening has ended:
    // printers that are switched off cost one connect limit between them,
    // not one each.
    virtual void open_all(std::span<AwaitedOpening> openings) = 0;
    // Listens on every port at once, each feed called by its own port's
    // listening alone, and returns once every one has ended: the whole
    // wait as long as the slowest printer's, not the sum.
    virtual void listen_all(std::span<AwaitedAnswers> awaited) = 0;
};

// What an IPP printer, or a print spooler of its queue, says of it
// (Get-Printer-Attributes). Each text is as it was sent; an empty one was
// not given.
struct QueueStatus {
    std::string queue;  // empty for a printer asked itself
    std::string make_and_model;
    std::optional<int> state;  // printer-state, a number of IppPrinterState (port/ipp_printer_state.h) or another
    std::string state_message;
    std::vector<std::string> state_reasons;
    std::optional<bool> accepting_jobs;
    std::optional<int> queued_jobs;
    std::string device_id{};            // printer-device-id, IEEE 1284
    std::optional<int> impressions{};   // printer-impressions-completed: pages printed
    std::optional<int> media_sheets{};  // printer-media-sheets-completed
    std::vector<PrinterSupply> supplies{};  // from marker-names, marker-types, marker-levels
    bool operator==(const QueueStatus&) const = default;
};

class AnsweringPortOpener {
public:
    virtual ~AnsweringPortOpener() = default;
    // Whether the port is asked over IPP (a spooler's queue, or an IPP
    // printer itself) rather than through a PJL job.
    virtual bool answers_over_ipp(PortName port) = 0;
    // What the printer or the spooler says; throws FatalError.
    virtual QueueStatus ipp_status(PortName port) = 0;
    // Whether the port's answers may be awaited alongside other printers':
    // a network printer's connection is its own, where printer devices and
    // serial ports may share hardware and are asked one at a time.
    virtual bool listens_alongside(PortName) { return false; }
    // Opens the port for one job and its answers, or throws FatalError.
    virtual std::unique_ptr<AnsweringPort> open_answering(PortName port) = 0;
    // Starts asking the printer's management agent, beside the job: nothing
    // where the port has none (only a network printer has one) or it is
    // switched off. Never throws.
    virtual std::unique_ptr<AgentQuery> ask_agent(PortName) { return nullptr; }
};

}  // namespace qv
