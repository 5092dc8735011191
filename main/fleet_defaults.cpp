#include "main/fleet_defaults.h"

#include "base/fatal_error.h"
#include "main/destination_arguments.h"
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
    switch (choice.kind) {
    case DefaultsChoice::Kind::Settings: break;
    case DefaultsChoice::Kind::ValueTooLarge: return "No printer default for this value";
    case DefaultsChoice::Kind::NotADefault: return "No printer default for this key";
    case DefaultsChoice::Kind::Nothing:
    case DefaultsChoice::Kind::NotAMenuKey: return {};
    }
    // Keys typed meanwhile wait in the terminal and act afterwards.
    fill_prompt_row(console, kAwaitingAnswers);
    std::size_t saved = 0;
    for (DefaultsPrinter& printer : printers_) {
        try {
            printer.last_said = set_printer_defaults(printer.defaults, printer.port, choice.settings);
        } catch (const FatalError& error) {
            printer.last_said = failure_words(error);
        }
        saved += printer.last_said == kSaved ? 1 : 0;
    }
    return fleet_defaults_message(saved, printers_.size());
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
