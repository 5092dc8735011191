#include "main/status_report.h"

#include <algorithm>

#include "main/fatal_report.h"
#include "main/pjl_question.h"
#include "main/printer_text.h"
#include "mib/marker_supplies.h"
#include "mib/printer_conditions.h"
#include "mib/printer_mib.h"
#include "pcl/pjl_job.h"
#include "base/fatal_error.h"
#include "port/ipp_printer_state.h"

namespace qv {

namespace {

std::string shown(std::string_view text) { return escaped_printer_text(text, kMaxPjlValue); }

bool known(const PjlValue& value) { return value.state == PjlValue::State::Known && !value.text.empty(); }

std::string shown(const PjlValue& value) { return known(value) ? shown(value.text) : "unknown"; }

std::string line(std::string_view label, std::string_view value)
{
    return std::string(label) + ": " + std::string(value) + "\n";
}

// "00 READY (code 10001, online)": the display text, then what is known of
// the code and the on-line state.
// With a source ("from PJL") as the last of the details.
std::string status_text(const PjlStatus& status, std::string_view source = {})
{
    std::string details;
    if (known(status.code))
        details = "code " + shown(status.code.text);
    if (known(status.online)) {
        const std::string& online = status.online.text;
        const std::string word = online == "TRUE" ? "online" : online == "FALSE" ? "offline" : shown(online);
        details += (details.empty() ? "" : ", ") + word;
    }
    if (!source.empty())
        details += (details.empty() ? "" : ", ") + std::string(source);
    std::string text = shown(status.display);
    if (!details.empty())
        text += " (" + details + ")";
    return text;
}

std::string joined(const std::vector<std::string>& items, std::size_t limit)
{
    std::string text;
    for (const std::string& item : items) {
        if (!text.empty())
            text += ", ";
        text += shown(item);
        if (text.size() > limit)
            return text.substr(0, limit) + "...";
    }
    return text;
}

constexpr std::size_t kMaxListShown = 4 * kMaxPjlValue;

// "ORIENTATION=PORTRAIT, COPIES=1": the defaults the printer named, in
// the order asked; empty when it named none.
std::string defaults_text(const PjlAnswerReader& answers)
{
    std::string text;
    for (const std::string_view variable : kSettableDefaults) {
        const PjlValue value = default_value(answers, variable);
        if (!known(value))
            continue;
        if (!text.empty())
            text += ", ";
        text += std::string(variable) + "=" + shown(value.text);
    }
    return text;
}

std::string state_name(std::optional<int> state)
{
    if (!state)
        return "unknown";
    if (const std::optional<std::string_view> name = ipp_printer_state_name(*state))
        return std::string(*name);
    return "state " + std::to_string(*state);
}

std::string supply_level_text(const PrinterSupply& supply)
{
    switch (supply.level) {
    case PrinterSupply::Level::Percent:
        return std::to_string(std::clamp(supply.percent, 0, 100)) + (supply.fills_up ? "% full" : "% left");
    case PrinterSupply::Level::Unknown: return "unknown";
    case PrinterSupply::Level::SomeRemaining: return supply.fills_up ? "some room left" : "some remaining";
    case PrinterSupply::Level::NotReported: break;
    }
    return "not reported";
}

std::string supply_text(const PrinterSupply& supply)
{
    const std::string name = supply.name.empty() ? "unnamed" : shown(supply.name);
    const std::string kind = supply.kind.empty() ? "kind not reported" : shown(supply.kind);
    return name + " (" + kind + "): " + supply_level_text(supply);
}

// PJL's status where it gave one, else the agent's: "idle (device
// warning, from SNMP)".
std::string status_from_both(const PjlStatus& pjl, const PrinterMib& mib)
{
    if (known(pjl.display))
        return status_text(pjl, "from PJL");
    if (!mib.printer_status && !mib.device_status)
        return status_text(pjl);
    std::string text = mib.printer_status ? printer_status_name(*mib.printer_status) : "unknown";
    text += " (";
    if (mib.device_status)
        text += "device " + device_status_name(*mib.device_status) + ", ";
    return text + "from SNMP)";
}

std::string pages_from_both(const PjlValue& pjl, const PrinterMib& mib)
{
    if (known(pjl))
        return shown(pjl) + " (from PJL)";
    if (mib.lifetime_pages)
        return std::to_string(*mib.lifetime_pages) + " (from SNMP)";
    return "unknown";
}

std::string joined_words(const std::vector<std::string>& words)
{
    std::string text;
    for (const std::string& word : words)
        text += (text.empty() ? "" : ", ") + word;
    return text;
}

// The agent's own lines: Description:, Conditions: and the supplies.
std::string agent_report(const PrinterMib& mib)
{
    std::string report;
    if (mib.description)
        report += line("Description", mib.description->empty() ? "unknown" : shown(*mib.description));
    if (mib.detected_errors) {
        const std::vector<std::string> conditions = detected_conditions(*mib.detected_errors);
        report += line("Conditions", conditions.empty() ? "none" : joined_words(conditions));
    }
    return report + supplies_report(printer_supplies(mib));
}

// Maker:, Model:, Languages: and the PCL warning alone.
std::string device_id_report(const DeviceId& id)
{
    std::string report;
    report += line("Maker", id.maker.empty() ? "unknown" : shown(id.maker));
    report += line("Model", id.model.empty() ? "unknown" : shown(id.model));
    report += line("Languages", id.languages.empty() ? "unknown" : joined(id.languages, kMaxListShown));
    if (!lists_pcl(id))
        report += "Warning: the printer lists no PCL among its languages; it cannot take this program's "
                  "commands\n";
    return report;
}

}  // namespace

std::string supplies_report(const std::vector<PrinterSupply>& supplies)
{
    std::string report;
    const std::size_t listed = std::min(supplies.size(), kMaxSuppliesShown);
    for (std::size_t index = 0; index < listed; ++index)
        report += line("Supplies", supply_text(supplies[index]));
    if (supplies.size() > listed)
        report += line("Supplies", std::to_string(supplies.size() - listed) + std::string(kMoreSuppliesNotShown));
    return report;
}

std::string printer_status_report(const PjlAnswerReader& answers, const std::optional<DeviceId>& id,
                                  const AgentAnswers& agent)
{
    std::optional<PrinterMib> mib;
    if (agent.answered)
        mib = read_printer_mib(agent.values);
    std::string report;
    report += line("Printer", shown(printer_id(answers)));
    const PjlStatus status = printer_status(answers);
    report += line("Status", mib ? status_from_both(status, *mib) : status_text(status));
    report += line("Pages", mib ? pages_from_both(page_count(answers), *mib) : shown(page_count(answers)));
    if (const std::string defaults = defaults_text(answers); !defaults.empty())
        report += line("Defaults", defaults);
    if (mib)
        report += agent_report(*mib);
    else if (!agent.advice.empty())
        report += line("Note", agent.advice);
    if (id)
        report += device_id_report(*id);
    return report;
}

std::string queue_status_report(const QueueStatus& status)
{
    std::string report;
    // A printer asked itself has no queue; its counters, supplies and
    // device ID, where it gives them, follow its state.
    const bool is_queue = !status.queue.empty();
    if (is_queue)
        report += line("Queue", shown(status.queue));
    report += line("Printer", status.make_and_model.empty() ? "unknown" : shown(status.make_and_model));
    std::string state = state_name(status.state);
    if (!status.state_message.empty())
        state += " (" + shown(status.state_message) + ")";
    report += line("Status", state);
    report += line("Reasons", status.state_reasons.empty() ? "unknown" : joined(status.state_reasons, kMaxListShown));
    report += line("Accepting jobs", !status.accepting_jobs ? "unknown" : *status.accepting_jobs ? "yes" : "no");
    report += line("Queued jobs", status.queued_jobs ? std::to_string(*status.queued_jobs) : "unknown");
    if (status.impressions)
        report += line("Pages", std::to_string(*status.impressions));
    if (status.media_sheets)
        report += line("Sheets", std::to_string(*status.media_sheets));
    report += supplies_report(status.supplies);
    if (!is_queue && !status.device_id.empty())
        report += device_id_report(parse_device_id(status.device_id));
    return report;
}

StatusOutcome ask_printer_status(AnsweringPortOpener& ports, PortName port, std::string_view token)
{
    if (ports.answers_over_ipp(port))
        return {queue_status_report(ports.ipp_status(port)), 0, {}};

    const PjlQuestion question{std::string(token), status_query_job(token), status_questions(), true};
    // Asked first, so that its wait runs beside the job's.
    const std::unique_ptr<AgentQuery> agent_query = ports.ask_agent(port);
    const PjlHearing heard = ask_printer(ports, port, question);
    std::optional<DeviceId> id;
    if (heard.device_id)
        id = parse_device_id(*heard.device_id);
    const AgentAnswers agent = agent_query ? agent_query->answers() : AgentAnswers{};

    if (heard.answers.echo_seen() || agent.answered)
        return {printer_status_report(heard.answers, id, agent), 0, {}};
    // Reaching the bound is no time limit passing: it is said as it is.
    const bool too_much = heard.answers.full();
    if (!too_much && heard.end == ListenEnd::Closed)
        return {std::string(port_name_text(port)) + " the printer closed the connection without answering\n",
                kClosedWithoutAnswerStatus, {}};
    if (!too_much && heard.end != ListenEnd::CannotRead)
        port_failed(ErrorCode::DeviceTimeout);
    std::string report(port_name_text(port));
    report += too_much ? " the printer sent " + std::to_string(kMaxPjlBytes / 1024) + " KiB without answering\n"
                       : " cannot read the printer's answers\n";
    if (id)
        report += device_id_report(*id);
    return {report, too_much ? kTooMuchStatus : kCannotReadStatus, {}};
}

StatusOutcome run_status(AnsweringPortOpener& ports, PortName port, std::string_view token)
{
    try {
        return ask_printer_status(ports, port, token);
    } catch (const FatalError& error) {
        return {"", exit_status_for(error), fatal_report_lines(error)};
    }
}

}  // namespace qv
