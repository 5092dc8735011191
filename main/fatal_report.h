// Reporting a failure: the report line on standard output, then a key wait
// when the user is at the console.
#pragma once

#include "base/fatal_error.h"
#include "port/report_output.h"
#include "screen/console.h"

namespace qv {

// Writes the report and waits for a key when at the console; returns the
// exit status. Open ports are already closed when it is called.
int report_fatal_error(const FatalError& error, Console& console, ReportOutput& output);

}  // namespace qv
