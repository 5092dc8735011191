// An IPP printer's address in its requests: the path as the user wrote it,
// and a path too long for an address refused before anything is asked,
// rather than a request for no printer at all.

#include "network/ipp_printer_address.h"

#include <gtest/gtest.h>

#include <string>

#include "port/open_failure.h"

namespace qv {
namespace {

PortTarget printer_at(std::string resource, bool encrypted)
{
    return {PortTarget::Kind::IppPrinter, "printer.example", 8631, std::move(resource), encrypted};
}

TEST(IppPrinterAddress, IsThePrintersOwnAndAPathTooLongForOneIsNoDestination)
{
    EXPECT_EQ(ipp_printer_uri(printer_at("/ipp/print", false)), "ipp://printer.example:8631/ipp/print");
    EXPECT_EQ(ipp_printer_uri(printer_at("/ipp/print%20two", true)), "ipps://printer.example:8631/ipp/print%20two");

    try {
        const std::string uri = ipp_printer_uri(printer_at("/" + std::string(2000, 'a'), false));
        ADD_FAILURE() << "an address for a path too long for one: \"" << uri << '"';
    } catch (const OpenFailed& failed) {
        EXPECT_EQ(failed.code(), ErrorCode::DeviceUnavailable);
        EXPECT_EQ(failed.failure().cause, OpenCause::NotADestination);
    }
}

}  // namespace
}  // namespace qv
