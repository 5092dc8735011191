// quorvantelle --defaults: the same menu, whose keys set the printer's user
// defaults through PJL and read them back, so that a setting outlives the
// job boundary at which the printer returns to its defaults.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "main/startup_options.h"
#include "pcl/pjl_answers.h"
#include "pcl/pjl_job.h"
#include "port/answering_port.h"
#include "port/open_port.h"
#include "screen/console.h"

namespace qv {

// Until the first key, on the prompt row.
inline constexpr std::string_view kDefaultsHint = "Keys set the printer's defaults";
// The room on the prompt row, from column 3 to the box's inner edge.
inline constexpr std::size_t kPromptRoom = 34;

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

// One defaults job on its own opening; returns the message. Throws
// FatalError when the job cannot be handed over.
std::string set_printer_defaults(PrinterDefaults& defaults, PortName port, std::span<const PjlSetting> settings);

// The menu loop of --defaults, until Esc; throws FatalError or InputEnded.
void run_defaults_loop(Console& console, PortOpener& ports, const StartupSettings& settings,
                       PrinterDefaults& defaults);

}  // namespace qv
