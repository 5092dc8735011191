// Which of libcups's verdicts on a printer's certificate let the talk go
// on: only a trusted certificate that libcups kept from before, since this
// program keeps none and trust on first use would then take any.

#include "network/printer_certificate.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

struct TrustCase {
    http_trust_t trust;
    bool kept;
    bool passes;
};

TEST(PrinterCertificate, OnlyAKeptTrustedCertificatePasses)
{
    const TrustCase cases[] = {
        {HTTP_TRUST_OK, true, true},         {HTTP_TRUST_RENEWED, true, true},
        {HTTP_TRUST_OK, false, false},       {HTTP_TRUST_RENEWED, false, false},
        {HTTP_TRUST_INVALID, true, false},   {HTTP_TRUST_CHANGED, true, false},
        {HTTP_TRUST_EXPIRED, true, false},   {HTTP_TRUST_UNKNOWN, true, false},
        {HTTP_TRUST_INVALID, false, false},
    };
    for (const TrustCase& c : cases) {
        const auto failure = certificate_failure(c.trust, c.kept);
        EXPECT_EQ(!failure.has_value(), c.passes) << c.trust << " kept " << c.kept;
        if (failure) {
            EXPECT_FALSE(failure->empty());
        }
    }
}

}  // namespace
}  // namespace qv
