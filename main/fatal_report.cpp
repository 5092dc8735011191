#include "main/fatal_report.h"

namespace qv {

std::string fatal_report_text(const FatalError& error)
{
    const std::string report = fatal_error_report(error);
    return error.advice().empty() ? report : "\r\n" + error.advice() + report;
}

int report_fatal_error(const FatalError& error, Console& console, ReportOutput& output)
{
    // The report starts where the screen's cursor stands.
    console.flush();
    output.write_standard_output(fatal_report_text(error));
    if (output.at_console()) {
        output.write_standard_output("\r\nHit any key to return to system");
        output.pause_before_key_wait();
        // Keys typed while the command was going out do not count.
        console.keys().discard_typed_keys();
        try {
            console.keys().wait_key();
        } catch (const InputEnded&) {
        }
        output.write_standard_output("\r\n");
    }
    return exit_status_for(error);
}

}  // namespace qv
