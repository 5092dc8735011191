// quorvantelle --status: ask the printer what it is and how it is, and say
// so in "Label: value" lines on the standard output.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error_code.h"
#include "pcl/device_id.h"
#include "pcl/pjl_answers.h"
#include "port/answering_port.h"
#include "port/printer_supplies.h"

namespace qv {

// The exit status when the port gives nothing back: its reads end at once
// or are refused, so no answer can ever come.
inline constexpr int kCannotReadStatus = 72;
// The exit status when the printer sent all the reader takes (kMaxPjlBytes)
// without our answer among it: it talks, but not to us (EX_PROTOCOL).
inline constexpr int kTooMuchStatus = 76;
// The exit status when a network printer took the job and closed the
// connection without a word: Device timeout's, a printer that did not
// answer.
inline constexpr int kClosedWithoutAnswerStatus = static_cast<int>(ErrorCode::DeviceTimeout);

// Printer:, Status:, Pages: and Defaults: (the user defaults the printer
// named, no line when it named none) from the answers; Maker:, Model: and
// Languages: from the device ID where there is one, with a warning when its
// command set lists no PCL. Where the printer's SNMP agent answered too,
// Status: and Pages: say which of the two they come from (PJL's where both
// give one: it is the printer's answer to our own job), and Description:
// (sysDescr), Conditions: (hrPrinterDetectedErrorState) and the Supplies:
// lines follow Pages:. Every value escaped and bounded.
std::string printer_status_report(const PjlAnswerReader& answers, const std::optional<DeviceId>& id,
                                  const AgentAnswers& agent = {});

// One "Supplies: NAME (KIND): LEVEL" line a supply, in the list's order, at
// most kMaxSuppliesShown of them and then a line saying how many more there
// are. LEVEL is "N% left", for a receptacle "N% full", or spelled out:
// "unknown", "some remaining" (a receptacle: "some room left"), "not
// reported". A name not given is "unnamed", a kind "kind not reported".
// Nothing for an empty list.
std::string supplies_report(const std::vector<PrinterSupply>& supplies);
// What follows the count on that last line.
inline constexpr std::string_view kMoreSuppliesNotShown = " more not shown";

// Queue:, Printer:, Status:, Reasons:, Accepting jobs:, Queued jobs:, then
// Pages:, Sheets: and Supplies: where they are given; for a printer asked
// itself no Queue:, and the device ID's lines last where it gives one.
std::string queue_status_report(const QueueStatus& status);

struct StatusOutcome {
    std::string report;   // for the standard output
    int exit_status = 0;
    std::string failure;  // for the standard error
};

// Asks the port: the spooler for a queue, else one PJL status job whose
// ECHO carries the token, and beside it the printer's SNMP agent where the
// port has one. A printer that gives none of our answers in time, nor its
// agent any, throws FatalError "Device timeout"; so do the port's own
// failures.
StatusOutcome ask_printer_status(AnsweringPortOpener& ports, PortName port, std::string_view token);

// The whole of --status: the report, or for a failure the report line and
// its advice as lines for the standard error (no key wait: the terminal is
// not the program's here), and the exit status.
StatusOutcome run_status(AnsweringPortOpener& ports, PortName port, std::string_view token);

}  // namespace qv
