#include "main/fleet_defaults.h"

#include <algorithm>
#include <deque>
#include <exception>

#include "base/fatal_error.h"
#include "main/destination_arguments.h"
#include "main/fleet_status.h"
#include "main/pjl_question.h"
#include "pcl/printer_defaults.h"

namespace qv {

namespace {

constexpr std::string_view kSaved = "Printer default saved";

// The report line of a failure without its line ends.
std::string failure_words(const FatalError& error)
{
    std::string words;
    for (const char c : fatal_error_report(error))
        if (c != '\r' && c != '\n')
            words += c;
    return words;
}

// What a printer's answers, awaited with others', said; or why there
// were none.
std::string said_after(const AwaitedAnswers& awaited, PjlAsking& asking, std::span<const PjlSetting> settings)
{
    try {
        if (awaited.failure)
            std::rethrow_exception(awaited.failure);
        return defaults_heard(asking.heard(awaited.end), settings);
    } catch (const FatalError& error) {
        return failure_words(error);
    }
}

}  // namespace

std::string fleet_defaults_message(std::size_t saved, std::size_t printers)
{
    if (saved == printers)
        return std::string(kSaved);
    return fitted_to_prompt("Saved on " + std::to_string(saved) + " of " + std::to_string(printers) + " printers");
}

std::string FleetDefaultsKeys::press(Console& console, PortName, std::string_view key)
{
    const DefaultsChoice choice = printer_defaults_for(console, key);
    if (std::optional<std::string> said = said_without_job(choice))
        return std::move(*said);
    // Keys typed meanwhile wait in the terminal and act afterwards.
    fill_prompt_row(console, kAwaitingAnswers);
    std::vector<DefaultsPrinter*> alongside;
    for (DefaultsPrinter& printer : printers_) {
        if (printer.defaults.ports.listens_alongside(printer.port)) {
            alongside.push_back(&printer);
            continue;
        }
        try {
            printer.last_said = set_printer_defaults(printer.defaults, printer.port, choice.settings);
        } catch (const FatalError& error) {
            printer.last_said = failure_words(error);
        }
    }
    for (std::size_t first = 0; first < alongside.size(); first += kMostAskedAtOnce) {
        const std::size_t count = std::min(kMostAskedAtOnce, alongside.size() - first);
        ask_together(std::span(alongside).subspan(first, count), choice.settings);
    }
    const auto saved = std::count_if(printers_.begin(), printers_.end(),
                                     [](const DefaultsPrinter& printer) { return printer.last_said == kSaved; });
    return fleet_defaults_message(static_cast<std::size_t>(saved), printers_.size());
}

void FleetDefaultsKeys::ask_together(std::span<DefaultsPrinter* const> printers, std::span<const PjlSetting> settings)
{
    // The connections are made all at once, so that printers switched off
    // cost one connect limit between them. Each job then goes out in turn
    // from this thread, held against the ending signals as any job, and the
    // answers are awaited all at once.
    std::vector<AwaitedOpening> openings;
    for (DefaultsPrinter* printer : printers)
        openings.push_back({[printer] { return printer->defaults.ports.open_answering(printer->port); }});
    together_.open_all(openings);
    std::deque<PjlAsking> askings;
    std::vector<DefaultsPrinter*> asked;
    for (std::size_t index = 0; index < printers.size(); ++index) {
        DefaultsPrinter* printer = printers[index];
        try {
            if (openings[index].failure)
                std::rethrow_exception(openings[index].failure);
            askings.emplace_back(std::move(openings[index].port), defaults_question(printer->defaults, settings));
            asked.push_back(printer);
        } catch (const FatalError& error) {
            printer->last_said = failure_words(error);
        }
    }
    std::vector<AwaitedAnswers> awaited;
    for (PjlAsking& asking : askings)
        awaited.push_back({&asking.port(), [&asking](std::string_view bytes) { return asking.take(bytes); }});
    together_.listen_all(awaited);
    for (std::size_t index = 0; index < awaited.size(); ++index)
        asked[index]->last_said = said_after(awaited[index], askings[index], settings);
}

std::string FleetDefaultsKeys::leaving_lines() const
{
    std::string lines;
    for (const DefaultsPrinter& printer : printers_)
        lines += shown_destination(printer.destination) + ": " +
                 (printer.last_said.empty() ? "no default sent" : printer.last_said) + "\n";
    return lines;
}

}  // namespace qv
