#include "main/defaults_menu.h"

#include "base/ascii_text.h"
#include "base/fatal_error.h"
#include "main/pjl_question.h"
#include "main/printer_text.h"
#include "pcl/printer_defaults.h"
#include "screen/prompt_line.h"

namespace qv {

std::string fitted_to_prompt(std::string message)
{
    if (message.size() > kPromptRoom)
        message = message.substr(0, kPromptRoom - 3) + "...";
    return message;
}

void fill_prompt_row(Console& console, std::string_view text)
{
    std::string row = fitted_to_prompt(std::string(text));
    row.resize(kPromptRoom, ' ');
    move_to_prompt_line(console);
    console.write_text(row);
    console.flush();
}

PjlQuestion defaults_question(PrinterDefaults& defaults, std::span<const PjlSetting> settings)
{
    const std::string token = defaults.next_token();
    return {token, defaults_job(settings, token), defaults_questions(settings), false};
}

std::string defaults_heard(const PjlHearing& heard, std::span<const PjlSetting> settings)
{
    return defaults_message(heard.answers, settings, heard.end != ListenEnd::CannotRead);
}

std::string set_printer_defaults(PrinterDefaults& defaults, PortName port, std::span<const PjlSetting> settings)
{
    return defaults_heard(ask_printer(defaults.ports, port, defaults_question(defaults, settings)), settings);
}

std::string defaults_message(const PjlAnswerReader& answers, std::span<const PjlSetting> settings, bool answers_heard)
{
    if (!answers_heard || !answers.echo_seen())
        return "Printer default sent";
    bool all_saved = true;
    for (const PjlSetting& setting : settings) {
        const PjlValue held = default_value(answers, setting.variable);
        switch (held.state) {
        case PjlValue::State::Unknown: return "Printer has no such default";
        case PjlValue::State::Known:
            // Printers differ in the case they answer in.
            if (!equal_ignoring_case(held.text, setting.value))
                return fitted_to_prompt("Printer kept " + escaped_printer_text(held.text, kMaxPjlValue));
            break;
        case PjlValue::State::NotAnswered: all_saved = false; break;
        }
    }
    return all_saved ? "Printer default saved" : "Printer default sent";
}

std::optional<std::string> said_without_job(const DefaultsChoice& choice)
{
    switch (choice.kind) {
    case DefaultsChoice::Kind::Settings: return std::nullopt;
    case DefaultsChoice::Kind::ValueTooLarge: return "No printer default for this value";
    case DefaultsChoice::Kind::NotADefault: return "No printer default for this key";
    case DefaultsChoice::Kind::Nothing:
    case DefaultsChoice::Kind::NotAMenuKey: break;
    }
    return std::string();
}

std::string DefaultsKeys::press(Console& console, PortName port, std::string_view key)
{
    const DefaultsChoice choice = printer_defaults_for(console, key);
    if (std::optional<std::string> said = said_without_job(choice))
        return std::move(*said);
    // Keys typed meanwhile wait in the terminal and act afterwards.
    fill_prompt_row(console, kAwaitingAnswers);
    try {
        return set_printer_defaults(defaults_, port, choice.settings);
    } catch (const FatalError&) {
        // The report speaks for itself.
        fill_prompt_row(console, {});
        throw;
    }
}

}  // namespace qv
