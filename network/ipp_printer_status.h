// What an IPP printer says of itself: one Get-Printer-Attributes, straight
// to the printer, within the network limits.
#pragma once

#include "network/network_limits.h"
#include "port/answering_port.h"
#include "port/port_map.h"

namespace qv {

// Asks for exactly what the report shows; throws FatalError as a job to
// the printer would (its certificate checked first).
QueueStatus ipp_printer_status(const PortTarget& printer, NetworkLimits limits = host_network_limits());

}  // namespace qv
