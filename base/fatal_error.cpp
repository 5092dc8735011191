#include "base/fatal_error.h"

#include <cstdio>

namespace qv {

FatalError::FatalError(ErrorCode code, FailureSite site)
    : std::runtime_error(std::string(error_message(code))), code_(code), site_(site)
{
}

std::string fatal_error_report(const FatalError& error)
{
    std::string module(error.site().module.substr(0, 8));
    module.resize(8, ' ');
    char location[10];
    std::snprintf(location, sizeof location, "%04X:%04X", error.site().segment, error.site().offset);
    std::string report = "\r\n";
    report += error_message(error.code());
    report += " in module ";
    report += module;
    report += " at address ";
    report += location;
    report += "\r\n";
    return report;
}

}  // namespace qv
