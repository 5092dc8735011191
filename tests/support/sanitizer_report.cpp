#include "support/sanitizer_report.h"

namespace qv::test {

bool holds_sanitizer_report(const std::string& text)
{
    for (const char* mark : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "Sanitizer:DEADLYSIGNAL",
                             "UndefinedBehaviorSanitizer", "runtime error:"})
        if (text.find(mark) != std::string::npos)
            return true;
    return false;
}

}  // namespace qv::test
