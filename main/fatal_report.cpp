#include "main/fatal_report.h"

namespace qv {

int report_fatal_error(const FatalError& error, Console& console, ReportOutput& output)
{
    // The report starts where the screen's cursor stands.
    console.flush();
    if (!error.advice().empty())
        output.write_standard_output("\r\n" + error.advice());
    output.write_standard_output(fatal_error_report(error));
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
