// What the spooler says about a print queue: IPP Get-Printer-Attributes,
// through libcups, within the network limits.
#pragma once

#include <string>
#include <vector>

#include "network/network_limits.h"
#include "port/answering_port.h"

namespace qv {

// The queue ("NAME", "NAME/INSTANCE", empty for the user's default) as the
// spooler sees it; throws FatalError as a job on it would. Asks for no
// device URI (it may hold a password) and sends no password.
QueueStatus print_queue_status(const std::string& queue, NetworkLimits limits = host_network_limits());

// The most queues listed of one spooler.
inline constexpr std::size_t kMaxQueuesListed = 1024;

// Every queue of the spooler, classes included, in the spooler's order, in
// one request (CUPS-Get-Printers) with the same attributes as for one.
std::vector<QueueStatus> every_print_queue_status(NetworkLimits limits = host_network_limits());

}  // namespace qv
