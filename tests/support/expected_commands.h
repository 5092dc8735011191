// What the printer must receive for each key, independent of the port's
// line end, and what a fatal error reports.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/visible_bytes.h"

namespace qv::test {

struct KeyCase {
    std::string keys;
    std::string printed;
};

inline void PrintTo(const KeyCase& c, std::ostream* out) { *out << visible(c.keys); }

// Every key of the fixed command table, with a few lower-case ones, and
// the command it sends before the line end.
const std::vector<KeyCase>& fixed_key_commands();

// Every menu key that asks (H, I to L, R, 1 to 8) with answers, and the
// command it sends before the line end: nothing for an answer that sends
// nothing.
const std::vector<KeyCase>& answered_key_commands();

// Each case's command followed by the line end; a case that sends nothing
// sends no line end either.
std::vector<KeyCase> ending_with(const std::vector<KeyCase>& cases, const std::string& line_end);

// The command of one key of the fixed command table, with the line end.
std::string fixed_command(const std::string& key, const std::string& line_end);

// What F1 prints: the test line, its line end, a form feed, a line end.
std::string test_print(const std::string& line_end);

// The run ended by itself with the status, after the report of the
// message at the address on a line of its own.
void expect_fatal_report(const ProcessResult& result, int status, const std::string& message,
                         const std::string& address = "1000:02B6");

// A failure under --status: the standard output empty, the report line
// (message " in module QUORVANT at address " address) first on the
// standard error, ended by LF; gives the standard error's lines after it.
std::string expect_status_failure(const ProcessResult& result, int status, const std::string& message,
                                  const std::string& address = "1000:02B6");

// The failure as the program was run: under --status on the standard
// error, else as the menu reports it.
void expect_failure_report(const ProcessResult& result, const std::vector<std::string>& arguments, int status,
                           const std::string& message);

}  // namespace qv::test
