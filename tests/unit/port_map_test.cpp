// Where each port name goes: LPT1: to its variable or the printer devices
// present, a network printer or a print queue; COM1: to COM4: to serial devices.

#include "port/port_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace qv {
namespace {

using Kind = PortTarget::Kind;

PortTarget lpt1_for(const std::string& value)
{
    const HostLookup host{
        [value](const std::string& name) -> std::optional<std::string> {
            return name == "QUORVANTELLE_LPT1" ? std::optional(value) : std::nullopt;
        },
        [](const std::string&) { return true; }};
    return resolve_port(PortName::Lpt1, host);
}

struct TargetCase {
    const char* value;
    PortTarget expected;
};

TEST(PortMapNetwork, SocketTargets)
{
    const TargetCase cases[] = {
        {"socket://printer.example", {Kind::Socket, "printer.example", 9100}},
        {"socket://printer:9101", {Kind::Socket, "printer", 9101}},
        {"socket://192.0.2.7", {Kind::Socket, "192.0.2.7", 9100}},
        {"socket://127.0.0.1:1", {Kind::Socket, "127.0.0.1", 1}},
        {"socket://127.0.0.1:65535", {Kind::Socket, "127.0.0.1", 65535}},
        {"socket://[::1]:9100", {Kind::Socket, "::1", 9100}},
        {"socket://[::1]", {Kind::Socket, "::1", 9100}},
        {"socket://[fe80::1%eth0]:631", {Kind::Socket, "fe80::1%eth0", 631}},
        // The scheme is matched without regard to case; the host is kept as written.
        {"SOCKET://Printer", {Kind::Socket, "Printer", 9100}},
    };
    for (const TargetCase& c : cases)
        EXPECT_EQ(lpt1_for(c.value), c.expected) << c.value;
}

TEST(PortMapNetwork, MalformedSocketTargetsOpenNothing)
{
    for (const char* value : {
             "socket://",            "socket://:9100",          "socket://host:",
             "socket://host:0",      "socket://host:65536",     "socket://host:99999999",
             "socket://host:-1",     "socket://host:+91",       "socket://host:91x",
             "socket://host:9100/",  "socket://host/queue",     "socket://user:secret@host",
             "socket://::1",         "socket://[::1",           "socket://[::1]9100",
             "socket://[]",          "socket://[127.0.0.1]",    "socket://host name",
             "socket://host?waiteof=false",
         })
        EXPECT_EQ(lpt1_for(value), (PortTarget{Kind::Unusable, ""})) << value;
}

TEST(PortMapNetwork, PrintQueueTargets)
{
    const TargetCase cases[] = {
        {"cups:", {Kind::PrintQueue, ""}},
        {"cups:laser", {Kind::PrintQueue, "laser"}},
        {"CUPS:Laser_2", {Kind::PrintQueue, "Laser_2"}},
        {"cups:laser/duplex", {Kind::PrintQueue, "laser/duplex"}},
        // The spooler's names are UTF-8, and may hold what a URI encodes.
        {"cups:qü", {Kind::PrintQueue, "qü"}},
        {"cups:q%27x/r&s", {Kind::PrintQueue, "q%27x/r&s"}},
    };
    for (const TargetCase& c : cases)
        EXPECT_EQ(lpt1_for(c.value), c.expected) << c.value;
    for (const std::string value : {"cups: laser", "cups:la ser", "cups:laser#1", "cups:/laser", "cups:laser/",
                                    "cups:a/b/c", "cups:tab\there", "cups:q'x", "cups:q\"x", "cups:q\\x",
                                    "cups:q?x", "cups:q\x7Fx", "cups:laser/a'b"})
        EXPECT_EQ(lpt1_for(value), (PortTarget{Kind::Unusable, ""})) << value;
    // The spooler's longest name.
    EXPECT_EQ(lpt1_for("cups:" + std::string(127, 'q')), (PortTarget{Kind::PrintQueue, std::string(127, 'q')}));
    EXPECT_EQ(lpt1_for("cups:" + std::string(128, 'q')), (PortTarget{Kind::Unusable, ""}));
}

TEST(PortMapNetwork, IppPrinterTargets)
{
    const TargetCase cases[] = {
        {"ipp://printer.example/ipp/print", {Kind::IppPrinter, "printer.example", 631, "/ipp/print", false}},
        {"ipps://printer.example/ipp/print", {Kind::IppPrinter, "printer.example", 631, "/ipp/print", true}},
        {"ipp://127.0.0.1:8631/printers/laser", {Kind::IppPrinter, "127.0.0.1", 8631, "/printers/laser", false}},
        {"ipps://[::1]:443/", {Kind::IppPrinter, "::1", 443, "/", true}},
        {"IPP://Printer/ipp/Print%20Queue", {Kind::IppPrinter, "Printer", 631, "/ipp/Print%20Queue", false}},
        {"IppS://printer/ipp", {Kind::IppPrinter, "printer", 631, "/ipp", true}},
    };
    for (const TargetCase& c : cases)
        EXPECT_EQ(lpt1_for(c.value), c.expected) << c.value;
    // A user name or password, a missing path, a bad port or host, a query:
    // all refused, so nothing is ever sent where the user did not mean.
    for (const char* value : {"ipp://", "ipp:///ipp/print", "ipp://printer", "ipp://printer:631",
                              "ipp://user:secret@printer/ipp/print", "ipps://user@printer/ipp/print",
                              "ipp://printer:0/ipp", "ipp://printer:65536/ipp", "ipp://printer:x/ipp",
                              "ipp://[::1/ipp", "ipp://::1/ipp", "ipp://printer/ipp print",
                              "ipp://printer/ipp?waitjob=false", "ipp://printer/ipp#top",
                              "ipp://printer/ipp\tab"})
        EXPECT_EQ(lpt1_for(value), (PortTarget{Kind::Unusable, ""})) << value;
}

TEST(PortMapNetwork, AnythingElseIsStillADevicePath)
{
    for (const char* value : {"/dev/usb/lp1", "socket:/dev/lp0", "sockets://host", "cupsd", "./cups:x", "ipp:/printer", "ippx://printer/ipp"})
        EXPECT_EQ(lpt1_for(value), (PortTarget{Kind::ParallelDevice, value})) << value;
}

TEST(PortMapNetwork, SerialPortsNeverGoToTheNetwork)
{
    const HostLookup host{
        [](const std::string&) -> std::optional<std::string> { return "socket://127.0.0.1"; },
        [](const std::string&) { return true; }};
    EXPECT_EQ(resolve_port(PortName::Com1, host), (PortTarget{Kind::SerialDevice, "socket://127.0.0.1"}));
}

TEST(PortMap, LptFollowsTheVariableThenTheDevicesPresent)
{
    auto lookup = [](std::optional<std::string> variable, std::vector<std::string> present) {
        return HostLookup{
            [variable](const std::string& name) {
                return name == "QUORVANTELLE_LPT1" ? variable : std::nullopt;
            },
            [present](const std::string& path) {
                return std::find(present.begin(), present.end(), path) != present.end();
            }};
    };
    using Kind = PortTarget::Kind;
    EXPECT_EQ(resolve_port(PortName::Lpt1, lookup("/dev/pts/7", {"/dev/lp0"})),
              (PortTarget{Kind::ParallelDevice, "/dev/pts/7"}));
    EXPECT_EQ(resolve_port(PortName::Lpt1, lookup(std::nullopt, {"/dev/lp0", "/dev/usb/lp0"})),
              (PortTarget{Kind::ParallelDevice, "/dev/lp0"}));
    EXPECT_EQ(resolve_port(PortName::Lpt1, lookup(std::nullopt, {"/dev/usb/lp0"})),
              (PortTarget{Kind::ParallelDevice, "/dev/usb/lp0"}));
    EXPECT_EQ(resolve_port(PortName::Lpt1, lookup("", {})), (PortTarget{Kind::ParallelDevice, "/dev/lp0"}));
    EXPECT_EQ(resolve_port(PortName::Com3, lookup(std::nullopt, {})),
              (PortTarget{Kind::SerialDevice, "/dev/ttyS2"}));
    EXPECT_EQ(port_variable(PortName::Com4), "QUORVANTELLE_COM4");
}

}  // namespace
}  // namespace qv
