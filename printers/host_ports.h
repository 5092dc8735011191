// Opening the ports on this host's devices.
#pragma once

#include <string>

#include "port/open_port.h"
#include "port/parallel_port.h"
#include "port/port_map.h"

namespace qv {

// This process's environment and file system, as the port map asks them.
// Paths are looked for under root, which tests point at a scratch tree;
// the paths the port map gives back stay as it named them.
HostLookup host_lookup(const std::string& root = "/");

class HostPortOpener final : public PortOpener {
public:
    std::unique_ptr<OpenPort> open(PortName port) override;

private:
    PrinterUnitState lpt1_;  // lives for the whole run
};

}  // namespace qv
