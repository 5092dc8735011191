// A printer's TLS certificate, checked as libcups checks it before any
// request goes out: a check that fails ends the talk with a report, and is
// never passed over by talking without encryption instead.
#pragma once

#include <cups/cups.h>

#include <optional>
#include <string>
#include <string_view>

namespace qv {

// Why a certificate with this verdict of libcups fails, or nothing when it
// passes. `kept` tells that libcups holds a certificate of this printer
// from before (~/.cups/ssl): this program keeps none, so libcups's trust
// on first use would take any certificate at every run, and a certificate
// that is trusted only so fails.
std::optional<std::string_view> certificate_failure(http_trust_t trust, bool kept);

// Throws FatalError "Device unavailable", with the reason on a line of its
// own, when the connection is encrypted and the printer's certificate
// fails; an unencrypted connection has none to check.
void check_printer_certificate(http_t* http, const std::string& host);

}  // namespace qv
