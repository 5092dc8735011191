// Reporting a failure: the report line on standard output (and on the
// standard error where the output refuses it), the advice after it where
// there is some, then a key wait when the user is at the console.
#pragma once

#include <string>

#include "base/fatal_error.h"
#include "port/report_output.h"
#include "screen/console.h"

namespace qv {

// The menu's report: CR LF, the report line, CR LF, then the advice line
// ended by CR LF where there is some.
std::string fatal_report_text(const FatalError& error);

// --status's, for the standard error: the report line and the advice line,
// each ended by LF.
std::string fatal_report_lines(const FatalError& error);

// Writes the report and waits for a key when at the console; returns the
// exit status, the report's also when the output refused it. Open ports
// are already closed when it is called.
int report_fatal_error(const FatalError& error, Console& console, ReportOutput& output);

}  // namespace qv
