// quorvantelle --defaults: the same menu, whose keys set the printer's user
// defaults through PJL and read them back, so that a setting outlives the
// job boundary at which the printer returns to its defaults.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "main/menu_keys.h"
#include "main/pjl_question.h"
#include "pcl/pjl_answers.h"
#include "pcl/pjl_job.h"
#include "pcl/printer_defaults.h"
#include "port/answering_port.h"

namespace qv {

// Until the first key, on the prompt row.
inline constexpr std::string_view kDefaultsHint = "Keys set the printer's defaults";
// On the prompt row while a defaults job's answers are awaited.
inline constexpr std::string_view kAwaitingAnswers = "Waiting for the printer's answer";

// Where the defaults jobs go, and a new ECHO token for each.
struct PrinterDefaults {
    AnsweringPortOpener& ports;
    std::function<std::string()> next_token;
};

// What the printer's answers to a defaults job say, for the prompt row:
// "Printer default saved" when every DINQUIRE gave what was set, "Printer
// kept VALUE" for the first that differs, "Printer has no such default"
// for "?", "Printer default sent" when nothing could be read back.
std::string defaults_message(const PjlAnswerReader& answers, std::span<const PjlSetting> settings,
                             bool answers_heard);

// The defaults job for the settings, with a new token, and the answers it
// waits for.
PjlQuestion defaults_question(PrinterDefaults& defaults, std::span<const PjlSetting> settings);
// What the answers heard to a defaults job say (defaults_message).
std::string defaults_heard(const PjlHearing& heard, std::span<const PjlSetting> settings);

// What the prompt row says after a key that sends no defaults job: that
// the key or its value has no printer default, or nothing (empty) for a
// key that sends nothing at all. None for a key whose settings are sent.
std::optional<std::string> said_without_job(const DefaultsChoice& choice);

// One defaults job on an opening of its own; returns what the printer's
// answers say (defaults_message). Throws FatalError when the job cannot be
// handed over.
std::string set_printer_defaults(PrinterDefaults& defaults, PortName port, std::span<const PjlSetting> settings);

// The message cut to the prompt row's room.
std::string fitted_to_prompt(std::string message);

// The whole prompt row's room, so that no question asked there before
// shows through; on the screen at once, as the wait may be long.
void fill_prompt_row(Console& console, std::string_view text);

// The keys of --defaults: one with a printer default sends its defaults
// job on an opening of its own and says what the printer read back; every
// other menu key says it has none.
class DefaultsKeys final : public MenuKeys {
public:
    explicit DefaultsKeys(PrinterDefaults& defaults) : defaults_(defaults) {}

    std::string_view hint() const override { return kDefaultsHint; }
    std::string press(Console& console, PortName port, std::string_view key) override;

private:
    PrinterDefaults& defaults_;
};

}  // namespace qv
