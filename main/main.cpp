// quorvantelle: a full-screen set-up utility for PCL 5 laser printers.

#include <cstdio>
#include <ctime>
#include <random>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "printers/answering_ports.h"
#include "process/listening_threads.h"
#include "process/way_out.h"
#include "terminal/host_console.h"
#include "terminal/terminfo_caps.h"
#include "printers/destination_runs.h"
#include "printers/host_ports.h"
#include "network/print_queue_status.h"
#include "process/standard_streams.h"
#include "main/defaults_menu.h"
#include "main/destination_arguments.h"
#include "main/fleet_defaults.h"
#include "main/fatal_report.h"
#include "main/fleet_status.h"
#include "main/status_json.h"
#include "main/menu_loop.h"
#include "main/run_mode.h"
#include "main/startup_options.h"
#include "main/printer_text.h"
#include "main/status_report.h"
#include "main/usage.h"
#include "pcl/pjl_job.h"
#include "screen/console.h"

namespace {

// Not even /dev/null could stand in for a closed standard stream: the
// program cannot run safely (EX_OSERR).
constexpr int kNoStandardStreams = 71;

// The report or text could not be written to the standard output (a full
// disk, a closed pipe's reader gone with SIGPIPE ignored): EX_IOERR.
constexpr int kOutputNotWritten = 74;

// Writes the text to the standard output and makes sure it got there;
// otherwise says so on the standard error.
bool write_standard_output(const std::string& text)
{
    if (std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0)
        return true;
    std::perror("quorvantelle: the standard output");
    return false;
}

// Report text as this locale shows it: letters beyond ASCII as themselves
// where it is UTF-8, escaped everywhere else.
std::string as_locale_shows(const std::string& text)
{
    return qv::locale_is_utf8() ? qv::utf8_shown(text) : text;
}

// Each PJL job's own: the time and a random number.
std::string new_echo_token()
{
    return qv::echo_token(static_cast<std::uint64_t>(std::time(nullptr)), std::random_device{}());
}

// --status DEST... (or --json): every destination asked by a run of its
// own, several at once, the reports in the order given.
int status_of_destinations(qv::DestinationRequest request, qv::PortName port)
{
    if (request.destinations.empty())
        request.destinations.emplace_back(qv::port_name_text(port));
    qv::HostDestinationRuns runs(request.json);
    const std::vector<qv::DestinationStatus> statuses = qv::ask_every_destination(request.destinations, runs);
    std::string text;
    if (request.json) {
        for (const qv::DestinationStatus& status : statuses)
            text += qv::status_json_line(status);
    } else {
        text = as_locale_shows(qv::destinations_text(statuses));
    }
    if (!write_standard_output(text))
        return kOutputNotWritten;
    return qv::destinations_exit_status(statuses);
}

// The printers --defaults DEST... sets, cups:* as every queue of the
// spooler: listed before the terminal is touched, so that a spooler that
// cannot list them is said on the standard error and ends the run
// (nothing returned, `status` set).
std::optional<std::vector<std::string>> printers_to_set(const std::vector<std::string>& destinations, int& status)
{
    const auto every_queue = [] {
        std::vector<std::string> names;
        for (const qv::QueueStatus& queue : qv::every_print_queue_status())
            names.push_back(queue.queue);
        return names;
    };
    try {
        return qv::with_every_queue(destinations, every_queue);
    } catch (const qv::FatalError& error) {
        const std::string failure = qv::fatal_report_lines(error);
        std::fwrite(failure.data(), 1, failure.size(), stderr);
        status = qv::exit_status_for(error);
        return std::nullopt;
    }
}

}  // namespace

int main(int argc, char* argv[])
{
    // Before anything is opened: a closed input is then the end of input.
    if (!qv::open_missing_standard_streams())
        return kNoStandardStreams;
    // Answered before the terminal is touched, and nothing else is done.
    if (const qv::InfoRequest request = qv::info_request(argc, argv); request != qv::InfoRequest::None) {
        const std::string text = request == qv::InfoRequest::Help ? qv::usage_text() : qv::version_text();
        return write_standard_output(text) ? 0 : kOutputNotWritten;
    }
    const qv::RunMode mode = qv::run_mode(argc, argv);
    // The status report is plain lines on the standard output: the
    // terminal is not touched at all.
    if (mode == qv::RunMode::Status) {
        // No menu: Ctrl+C ends the program, with a held device given back.
        const qv::WayOut way_out(qv::Interrupt::Ends);
        qv::StartupSettings settings;
        qv::read_startup_options(qv::options_text(argc, argv), settings);
        qv::DestinationRequest request = qv::destination_request(argc, argv);
        if (!request.destinations.empty() || request.json)
            return status_of_destinations(request, settings.port);
        qv::HostAnsweringPorts ports;
        const qv::StatusOutcome outcome = qv::run_status(ports, settings.port, new_echo_token());
        // A failure goes to the standard error, so that the standard output
        // holds reports alone.
        if (!outcome.failure.empty()) {
            const std::string failure = as_locale_shows(outcome.failure);
            std::fwrite(failure.data(), 1, failure.size(), stderr);
            return outcome.exit_status;
        }
        if (!write_standard_output(as_locale_shows(outcome.report)))
            return kOutputNotWritten;
        return outcome.exit_status;
    }
    // At the menu Ctrl+C is a key; the terminal session notes it.
    const qv::WayOut way_out(qv::Interrupt::Noted);
    std::vector<std::string> destinations;
    if (mode == qv::RunMode::Defaults) {
        int status = 0;
        const std::optional<std::vector<std::string>> printers =
            printers_to_set(qv::destination_request(argc, argv).destinations, status);
        if (!printers)
            return status;
        destinations = *printers;
    }
    const auto host = qv::HostConsole::open();
    qv::Console console(host->display(), host->keys());
    qv::HostPortOpener ports;
    const std::string options = qv::options_text(argc, argv);
    if (!destinations.empty()) {
        // Each printer reached through a port mapped to it alone.
        std::vector<std::unique_ptr<qv::HostAnsweringPorts>> answering;
        std::vector<qv::DefaultsPrinter> printers;
        for (const std::string& destination : destinations) {
            const qv::DestinationPort chosen = qv::destination_port(destination);
            answering.push_back(std::make_unique<qv::HostAnsweringPorts>(chosen.lpt1));
            printers.push_back({destination, chosen.port, {*answering.back(), new_echo_token}});
        }
        qv::ListeningThreads together(qv::kMostAskedAtOnce);
        qv::FleetDefaultsKeys keys(std::move(printers), together);
        const int status = qv::run_program(console, ports, *host, options, keys);
        host->restore();
        if (!write_standard_output(keys.leaving_lines()) && status == 0)
            return kOutputNotWritten;
        return status;
    }
    qv::HostAnsweringPorts answering;
    qv::PrinterDefaults defaults{answering, new_echo_token};
    const int status =
        qv::run_program(console, ports, *host, options, mode == qv::RunMode::Defaults ? &defaults : nullptr);
    host->restore();
    return status;
}
