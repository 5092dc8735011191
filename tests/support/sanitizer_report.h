// What a sanitizer writes when it finds a fault in the program under test.
// The program itself never writes to standard error, so a report there is
// all that standard error should ever hold in the sanitizer build.
#pragma once

#include <string>

namespace qv::test {

// Whether text from a standard error holds an AddressSanitizer,
// LeakSanitizer or UndefinedBehaviorSanitizer report.
bool holds_sanitizer_report(const std::string& text);

}  // namespace qv::test
