#include "port/parallel_port.h"

#include <gtest/gtest.h>

#include "base/fatal_error.h"
#include "port/printer_channel.h"
#include "support/fatal_error_from.h"
#include "support/scripted_console.h"

namespace qv {
namespace {

using test::fatal_error_from;
using test::RecordingPorts;

std::string sent(RecordingPorts& ports, std::string_view command, bool eject = false)
{
    send_command(ports, PortName::Lpt1, command, eject);
    return ports.openings.back().bytes;
}

TEST(ParallelPort, LineEndIsCarriageReturnAndLineFeed)
{
    RecordingPorts ports;
    EXPECT_EQ(sent(ports, "\x1B&l0O"), "\x1B&l0O\r\n");
    EXPECT_EQ(ports.unit.column, 0);
    EXPECT_FALSE(ports.unit.after_cr);
}

TEST(ParallelPort, EjectAddsFormFeedAndASecondLineEnd)
{
    RecordingPorts ports;
    EXPECT_EQ(sent(ports, "Hi", true), "Hi\r\n\f\r\n");
}

TEST(ParallelPort, EightyPrintingBytesBreakOnceMore)
{
    RecordingPorts ports;
    const std::string eighty(80, 'x');
    EXPECT_EQ(sent(ports, eighty), eighty + "\r\n\r\n");
    EXPECT_EQ(sent(ports, eighty + "y"), eighty + "\r\ny\r\n");
}

TEST(ParallelPort, EscapeAndControlBytesDoNotCountAsColumns)
{
    RecordingPorts ports;
    const std::string text = "\x1B" + std::string(79, 'x') + "\t\x1A\x80";
    // ESC, Tab and 26 print nothing; 128 is the 80th printing byte.
    EXPECT_EQ(sent(ports, text), text + "\r\n\r\n");
}

TEST(ParallelPort, CarriageReturnInsideTextGetsItsLineFeed)
{
    RecordingPorts ports;
    EXPECT_EQ(sent(ports, "a\rb"), "a\r\nb\r\n");
    // A line feed right after such a return is the text's own: written.
    EXPECT_EQ(sent(ports, "a\r\nb"), "a\r\n\nb\r\n");
    EXPECT_EQ(sent(ports, "a\nb"), "a\nb\r\n");
}

TEST(ParallelPort, BackspaceGivesBackAColumn)
{
    RecordingPorts ports;
    const std::string text = std::string(79, 'x') + "\b" + "yz";
    EXPECT_EQ(sent(ports, text), std::string(79, 'x') + "\byz\r\n\r\n");
}

TEST(ParallelPort, TextThatDoesNotFitTheRestOfTheLineStartsANewOne)
{
    RecordingPorts ports;
    ports.unit.column = 75;
    EXPECT_EQ(sent(ports, "12345"), "12345\r\n\r\n");  // fits exactly, then breaks at 80
    ports.unit.column = 75;
    EXPECT_EQ(sent(ports, "123456"), "\r\n123456\r\n");
    ports.unit.column = 1;
    EXPECT_EQ(sent(ports, std::string(256, '\x1B')).substr(0, 2), "\r\n");
}

TEST(ParallelPort, UnlimitedWidthNeverBreaks)
{
    RecordingPorts ports;
    ports.unit.width = kUnlimitedWidth;
    ports.unit.column = 200;
    const std::string text(120, 'x');
    EXPECT_EQ(sent(ports, text), text + "\r\n");
}

TEST(ParallelPort, FailureStopsTheStreamAfterTheLastAcceptedByteAndCloses)
{
    RecordingPorts ports;
    ports.fail_after(4, ErrorCode::OutOfPaper);
    const auto error = fatal_error_from([&] { send_command(ports, PortName::Lpt1, "\x1B&l0O", true); });
    ASSERT_TRUE(error) << "the failure was not raised";
    EXPECT_EQ(error->code(), ErrorCode::OutOfPaper);
    EXPECT_EQ(ports.openings.back().bytes, "\x1B&l0");
    EXPECT_TRUE(ports.openings.back().closed);
}

}  // namespace
}  // namespace qv
