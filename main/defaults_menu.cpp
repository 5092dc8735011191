#include "main/defaults_menu.h"

#include <vector>

#include "base/ascii_text.h"
#include "main/menu_loop.h"
#include "main/printer_text.h"
#include "pcl/printer_defaults.h"
#include "port/printer_channel.h"
#include "screen/prompt_line.h"

namespace qv {

namespace {

constexpr char kEsc = 27;
constexpr char kF1 = ';';

// The message cut to the prompt row's room.
std::string fitted(std::string message)
{
    if (message.size() > kPromptRoom)
        message = message.substr(0, kPromptRoom - 3) + "...";
    return message;
}

void clear_message(Console& console)
{
    move_to_prompt_line(console);
    console.write_text(repeat_char(static_cast<int>(kPromptRoom), 32));
}

}  // namespace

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
                return fitted("Printer kept " + escaped_printer_text(held.text, kMaxPjlValue));
            break;
        case PjlValue::State::NotAnswered: all_saved = false; break;
        }
    }
    return all_saved ? "Printer default saved" : "Printer default sent";
}

std::string set_printer_defaults(PrinterDefaults& defaults, PortName port, std::span<const PjlSetting> settings)
{
    const std::string token = defaults.next_token();
    std::vector<std::string> wanted{echo_command(token)};
    for (const PjlSetting& setting : settings)
        wanted.push_back(dinquire_command(setting.variable));
    PjlAnswerReader answers(token);
    const std::unique_ptr<AnsweringPort> open = defaults.ports.open_answering(port);
    const ListenEnd end = open->send_and_listen(defaults_job(settings, token), [&](std::string_view bytes) {
        answers.feed(bytes);
        return answers.full() || answers.has_answers_to(wanted);
    });
    open->close();
    return defaults_message(answers, settings, end != ListenEnd::CannotRead);
}

void run_defaults_loop(Console& console, PortOpener& ports, const StartupSettings& settings, PrinterDefaults& defaults)
{
    std::string message(kDefaultsHint);
    move_to_prompt_line(console);
    console.write_text(message);
    for (;;) {
        const std::string raw_key(1, static_cast<char>(console.get_key()));
        const std::string key = upper_case(raw_key);
        // Shown until the next key, which may ask on the same row.
        if (!message.empty())
            clear_message(console);
        message.clear();
        if (key.front() == kEsc)
            break;

        if (key.front() == kF1) {
            // A job of its own: it prints in the printer's new defaults.
            send_command(ports, settings.port, kTestLine, raw_key.front() == kF1);
        } else {
            const DefaultsChoice choice = printer_defaults_for(console, key);
            switch (choice.kind) {
            case DefaultsChoice::Kind::Settings:
                message = set_printer_defaults(defaults, settings.port, choice.settings);
                break;
            case DefaultsChoice::Kind::ValueTooLarge: message = "No printer default for this value"; break;
            case DefaultsChoice::Kind::NotADefault: message = "No printer default for this key"; break;
            case DefaultsChoice::Kind::Nothing:
            case DefaultsChoice::Kind::NotAMenuKey: break;
            }
        }

        move_to_prompt_line(console);
        console.write_text(repeat_char(32, 32));
        if (!message.empty()) {
            move_to_prompt_line(console);
            console.write_text(message);
        }
    }
    console.set_colour(7, 0);
    console.clear_screen();
}

}  // namespace qv
