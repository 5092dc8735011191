// Every port of the program under test mapped away from the machine's own
// devices unless a test maps it: a test must never print on a real printer
// or set up the machine's serial console.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace qv::test {

using Environment = std::vector<std::pair<std::string, std::string>>;

// The test's own variables, after a missing device for every port it
// leaves unmapped.
inline Environment with_safe_ports(const Environment& environment)
{
    Environment safe = environment;
    for (const char* port : {"LPT1", "COM1", "COM2", "COM3", "COM4"}) {
        const std::string name = std::string("QUORVANTELLE_") + port;
        bool mapped = false;
        for (const auto& [variable, value] : environment)
            mapped = mapped || variable == name;
        if (!mapped)
            safe.emplace_back(name, "/nonexistent/quorvantelle-test-" + std::string(port));
    }
    return safe;
}

}  // namespace qv::test
