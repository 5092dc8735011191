#include "network/printer_certificate.h"

#include <array>

#include "network/cups_library.h"
#include "port/open_failure.h"

namespace qv {

namespace {

struct TrustRow {
    http_trust_t trust;
    std::string_view failure;  // empty: the certificate passes
};

constexpr std::array kTrustRows{
    TrustRow{HTTP_TRUST_OK, ""},
    TrustRow{HTTP_TRUST_RENEWED, ""},  // a newer one from the same issuer
    TrustRow{HTTP_TRUST_INVALID, "it is not valid for this printer, or not the one kept for it"},
    TrustRow{HTTP_TRUST_CHANGED, "it is not the one kept for this printer"},
    TrustRow{HTTP_TRUST_EXPIRED, "it has expired"},
    TrustRow{HTTP_TRUST_UNKNOWN, "nobody has said to trust it"},
};

constexpr std::string_view kNotKept =
    "libcups keeps no certificate of this printer (~/.cups/ssl/HOST.crt), and this program trusts none on first "
    "use";

}  // namespace

std::optional<std::string_view> certificate_failure(http_trust_t trust, bool kept)
{
    for (const TrustRow& row : kTrustRows)
        if (row.trust == trust) {
            if (!row.failure.empty())
                return row.failure;
            if (!kept)
                return kNotKept;
            return std::nullopt;
        }
    return kTrustRows.back().failure;
}

void check_printer_certificate(http_t* http, const std::string& host)
{
    const CupsLibrary& cups = cups_library();
    if (!cups.httpIsEncrypted(http))
        return;
    cups_array_t* presented = nullptr;
    if (cups.httpCopyCredentials(http, &presented) != 0 || !presented) {
        cups.httpFreeCredentials(presented);
        open_failed(ErrorCode::DeviceUnavailable, OpenCause::CertificateFailed, "the printer showed none");
    }
    cups_array_t* kept = nullptr;
    const bool is_kept = cups.httpLoadCredentials(nullptr, &kept, host.c_str()) == 0 && kept;
    cups.httpFreeCredentials(kept);
    const http_trust_t trust = cups.httpCredentialsGetTrust(presented, host.c_str());
    cups.httpFreeCredentials(presented);
    if (const auto failure = certificate_failure(trust, is_kept))
        open_failed(ErrorCode::DeviceUnavailable, OpenCause::CertificateFailed, std::string(*failure));
}

}  // namespace qv
