#include "support/library_path.h"

#include <sstream>

#include "support/process.h"

namespace qv::test {

std::optional<std::string> library_path(const std::string& soname)
{
    ProcessRun listing;
    listing.arguments = {"-p"};
    const auto listed = run_process("/sbin/ldconfig", listing);
    std::istringstream lines(listed.standard_output);
    for (std::string line; std::getline(lines, line);) {
        const auto arrow = line.find(" => ");
        if (line.find(soname + " ") != std::string::npos && arrow != std::string::npos)
            return line.substr(arrow + 4);
    }
    return std::nullopt;
}

}  // namespace qv::test
