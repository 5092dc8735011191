// The advice line after a port that would not open: the port, the
// destination as named, the host's words escaped, and what to do.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "main/fatal_report.h"
#include "main/open_advice.h"
#include "port/open_failure.h"

namespace qv {
namespace {

using Kind = PortTarget::Kind;

struct AdviceCase {
    OpenFailure failure;
    std::string advice;
};

TEST(OpenAdvice, SaysWhatWasTriedWhatTheHostSaidAndWhatToDo)
{
    const std::vector<AdviceCase> cases{
        // The parallel port's device is there only with the lp module.
        {{OpenCause::NoSuchDevice, "No such file or directory", PortName::Lpt1, {Kind::ParallelDevice, "/dev/lp0"}},
         "LPT1: /dev/lp0: no such device (No such file or directory); set QUORVANTELLE_LPT1 to the printer's device "
         "(ls /dev/usb/lp* /dev/lp*); /dev/lp0 needs the lp kernel module (sudo modprobe lp); test with "
         "quorvantelle --status"},
        // A serial port: its own group, its own devices, its own digit.
        {{OpenCause::NoAccess, "Permission denied", PortName::Com2, {Kind::SerialDevice, "/dev/ttyUSB0"}},
         "COM2: /dev/ttyUSB0: not allowed (Permission denied); join the device's group (sudo adduser $USER "
         "dialout), then log in again, or set QUORVANTELLE_COM2 to another device; test with quorvantelle --status 2"},
        // Words from outside never reach the terminal as controls.
        {{OpenCause::NoSuchQueue, "no \x1B[2J queue", PortName::Lpt1, {Kind::PrintQueue, "la\x07ser"}},
         "LPT1: cups:la\\x07ser: the spooler has no such queue (no \\x1B[2J queue); lpstat -p -d lists the queues "
         "and the default; name one as QUORVANTELLE_LPT1=cups:QUEUE; test with quorvantelle --status"},
        {{OpenCause::QueueNotReady, "", PortName::Lpt1, {Kind::PrintQueue, "laser/duplex"}},
         "LPT1: cups:laser/duplex: the queue is stopped or rejects jobs; cupsenable laser and cupsaccept laser "
         "(lpstat -p shows why); test with quorvantelle --status"},
        // A printer reached straight has no queue of the user's to enable.
        {{OpenCause::PrinterNotReady, "", PortName::Lpt1, {Kind::IppPrinter, "printer.example", 631, "/ipp/print"}},
         "LPT1: ipp://printer.example:631/ipp/print: the printer is stopped or takes no jobs; see to the printer "
         "(its panel or its web page says why it stopped), then try again; test with quorvantelle --status"},
        // An IPP printer is its own spooler: not there is a printer not found.
        {{OpenCause::NoSpooler, "Connection refused", PortName::Lpt1,
          {Kind::IppPrinter, "printer.example", 631, "/ipp/print", true}},
         "LPT1: ipps://printer.example:631/ipp/print: no IPP printer answers there (Connection refused); check "
         "that the printer is on, and its name and port in QUORVANTELLE_LPT1; test with quorvantelle --status"},
        // A network printer has no device to point at.
        {{OpenCause::DeviceRefused, "Connection reset by peer", PortName::Lpt1, {Kind::Socket, "printer", 9100}},
         "LPT1: socket://printer:9100: the connection failed (Connection reset by peer); check that the printer is "
         "on, and its name and port in QUORVANTELLE_LPT1; test with quorvantelle --status"},
        {{OpenCause::NoAnswer, "", PortName::Lpt1, {Kind::Socket, "::1", 9100}},
         "LPT1: socket://[::1]:9100: no answer within the time limit; check that it is on and reachable; "
         "QUORVANTELLE_NET_TIMEOUT gives it longer (seconds); test with quorvantelle --status"},
    };
    for (const AdviceCase& c : cases)
        EXPECT_EQ(open_advice(c.failure), c.advice);
}

TEST(OpenAdvice, OnlyAPortThatWouldNotOpenHasAdvice)
{
    EXPECT_EQ(failure_advice(FatalError(ErrorCode::OutOfPaper, call_sites::kSendCommand)), "");
    const OpenFailed failed(ErrorCode::DeviceUnavailable,
                            {OpenCause::NoCupsLibrary, "", PortName::Lpt1, {Kind::PrintQueue, ""}});
    EXPECT_EQ(fatal_report_text(failed),
              "\r\nDevice unavailable in module QUORVANT at address 1000:02B6\r\nLPT1: cups: (the default queue): "
              "needs the CUPS library (libcups.so.2); install Debian's libcups2 (sudo apt install libcups2); test "
              "with quorvantelle --status\r\n");
}

}  // namespace
}  // namespace qv
