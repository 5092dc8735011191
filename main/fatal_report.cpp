#include "main/fatal_report.h"

#include <cstring>

#include "main/open_advice.h"

namespace qv {

namespace {

// The report as lines for the standard error: each ends in a line feed
// alone, and the blank line the screen has before it is left out.
std::string as_error_lines(std::string_view report)
{
    std::string lines;
    for (const char byte : report)
        if (byte != '\r' && !(byte == '\n' && lines.empty()))
            lines += byte;
    return lines;
}

}  // namespace

std::string fatal_report_text(const FatalError& error)
{
    const std::string advice = failure_advice(error);
    return fatal_error_report(error) + (advice.empty() ? "" : advice + "\r\n");
}

std::string fatal_report_lines(const FatalError& error) { return as_error_lines(fatal_report_text(error)); }

int report_fatal_error(const FatalError& error, Console& console, ReportOutput& output)
{
    // The report starts where the screen's cursor stands.
    console.flush();
    const std::string report = fatal_report_text(error);
    if (const int refused = output.write_standard_output(report); refused != 0)
        // A full disk or a closed file: the report is not lost.
        output.write_standard_error("quorvantelle: the standard output: " + std::string(std::strerror(refused)) +
                                    "\n" + as_error_lines(report));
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
