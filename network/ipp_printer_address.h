// Where an IPP printer is reached: its host and port, with TLS always for
// ipps:// and as the user's CUPS settings say (CUPS_ENCRYPTION,
// client.conf) for ipp://, and its address in requests.
#pragma once

#include <string>

#include "network/spooler_connection.h"
#include "port/port_map.h"

namespace qv {

// The printer itself as the server to talk to; its certificate is checked.
IppServer ipp_printer_server(const PortTarget& printer);

// "ipp://HOST:PORT/PATH" or "ipps://...", the printer-uri of requests.
// Throws OpenFailed "Device unavailable" (no destination) for an address
// too long to be one.
std::string ipp_printer_uri(const PortTarget& printer);

}  // namespace qv
