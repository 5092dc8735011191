// Reporting a failure: the report line on standard output, then a key wait
// when the user is at the console.
#pragma once

#include <string_view>

#include "port/fatal_error.h"
#include "screen/console.h"

namespace qv {

// Standard output as the report sees it: plain bytes, past the console.
class ReportOutput {
public:
    virtual ~ReportOutput() = default;
    virtual void write_standard_output(std::string_view bytes) = 0;
    // Standard input and standard output are both the terminal.
    virtual bool at_console() const = 0;
    virtual void pause_before_key_wait() = 0;
};

// Writes the report and waits for a key when at the console; returns the
// exit status. Open ports are already closed when it is called.
int report_fatal_error(const FatalError& error, Console& console, ReportOutput& output);

}  // namespace qv
