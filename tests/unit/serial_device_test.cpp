// The host's serial device with a pseudo-terminal standing in for the
// port, and the paths that are no serial port at all.

#include "devices/serial_device.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "base/fatal_error.h"
#include "process/host_clock.h"
#include "printers/host_ports.h"
#include "port/port_map.h"
#include "port/printer_channel.h"
#include "support/fatal_error_from.h"
#include "support/not_a_device.h"
#include "support/pty_device.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using test::fatal_error_from;
using test::same_modes;

void expect_unavailable(const std::optional<FatalError>& error)
{
    test::expect_port_failure(error, ErrorCode::DeviceUnavailable);
}

TEST(SerialLineMode, FixedSettingsOverACookedTerminal)
{
    termios mode{};
    mode.c_iflag = ICRNL | IXON | IXOFF | ISTRIP | INLCR | BRKINT;
    mode.c_oflag = OPOST | ONLCR;
    mode.c_lflag = ICANON | ECHO | ISIG | IEXTEN;
    mode.c_cflag = CS8 | PARODD | CSTOPB | CMSPAR;
    ASSERT_EQ(cfsetospeed(&mode, B9600), 0);
    ASSERT_EQ(cfsetispeed(&mode, B9600), 0);

    ASSERT_TRUE(serial_line_mode(kSerialSettings, mode));
    EXPECT_EQ(cfgetospeed(&mode), B300);
    EXPECT_EQ(cfgetispeed(&mode), B300);
    EXPECT_EQ(mode.c_cflag & CSIZE, static_cast<tcflag_t>(CS7));
    EXPECT_TRUE(mode.c_cflag & PARENB);
    EXPECT_FALSE(mode.c_cflag & (PARODD | CMSPAR));  // even
    EXPECT_FALSE(mode.c_cflag & CSTOPB);             // one stop bit
    const tcflag_t on = CREAD | CLOCAL | CRTSCTS | HUPCL;
    EXPECT_EQ(mode.c_cflag & on, on);
    // Every byte as it is, and no flow-control bytes of our own.
    EXPECT_FALSE(mode.c_oflag & OPOST);
    EXPECT_FALSE(mode.c_lflag & (ICANON | ECHO | ISIG | IEXTEN));
    EXPECT_FALSE(mode.c_iflag & (IXON | IXOFF | IXANY | ICRNL | INLCR | ISTRIP));
}

TEST(SerialLineMode, SettingsWithoutATerminalModeAreRefused)
{
    SerialSettings speed;
    speed.speed = 301;
    SerialSettings bits;
    bits.data_bits = 9;
    SerialSettings stops;
    stops.stop_bits = 3;
    for (const SerialSettings& settings : {speed, bits, stops}) {
        termios mode{};
        EXPECT_FALSE(serial_line_mode(settings, mode));
    }
}

TEST(SerialDevice, PseudoTerminalTakesTheLineSettingsUntilReleased)
{
    test::PtyDevice port;
    const termios before = port.line_mode();
    {
        SerialDevice device(port.slave_path());
        const termios open = port.line_mode();
        EXPECT_EQ(cfgetospeed(&open), B300);
        EXPECT_EQ(cfgetispeed(&open), B300);
        const tcflag_t on = CREAD | CLOCAL | CRTSCTS;
        EXPECT_EQ(open.c_cflag & on, on);
        EXPECT_FALSE(open.c_oflag & OPOST);
        EXPECT_FALSE(open.c_lflag & (ICANON | ECHO));
        // The framing is not checked here: a pseudo-terminal has no wire
        // and keeps 8 bits without parity whatever it is told.
        EXPECT_TRUE(port.is_exclusive());
    }
    EXPECT_TRUE(same_modes(port.line_mode(), before));
    EXPECT_FALSE(port.is_exclusive());
}

TEST(SerialDevice, DeviceAlreadyAtTheLineSettingsOpens)
{
    // As a port is left by a program that ended without putting it back.
    test::PtyDevice port;
    const int fd = ::open(port.slave_path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    termios mode = port.line_mode();
    ASSERT_TRUE(serial_line_mode(kSerialSettings, mode));
    ::tcsetattr(fd, TCSANOW, &mode);
    ::close(fd);
    ASSERT_EQ(cfgetospeed(&mode), B300);
    EXPECT_NO_THROW(SerialDevice device(port.slave_path()));
}

TEST(SerialDevice, PseudoTerminalHasItsLinesUpAndTakesEveryByteUnchanged)
{
    test::PtyDevice port;
    SerialDevice device(port.slave_path());
    // No modem-control lines: DSR and CTS count as up.
    const ModemLines lines = device.modem_lines();
    EXPECT_TRUE(lines.dsr);
    EXPECT_TRUE(lines.cts);
    device.set_dtr_rts(true);

    std::string sent;
    for (int value = 0; value < 256; ++value)
        sent += static_cast<char>(value);
    for (char c : sent)
        ASSERT_TRUE(device.queue_byte(static_cast<std::uint8_t>(c)));
    EXPECT_EQ(device.output_waiting(), 0u);
    device.set_dtr_rts(false);
    device.release();
    EXPECT_EQ(port.read_all(), sent);
}

TEST(SerialDevice, DeviceWithoutRoomRefusesTheByteWithoutBlocking)
{
    test::PtyDevice port;
    ASSERT_GT(port.fill(), 0u);
    SerialDevice device(port.slave_path());
    EXPECT_FALSE(device.queue_byte('E'));
}

// The other side of the pseudo-terminal closed: the device hangs up, as a
// USB adapter unplugged mid-command does, and its writes fail with EIO.
TEST(SerialDevice, LineThatHangsUpMidCommandIsDeviceIoError)
{
    const test::PtyPair pty = test::open_raw_pty();
    auto port = SerialPort::open([&] { return std::make_unique<SerialDevice>(pty.slave_path); }, host_clock());
    port->write_text("\x1B&l");
    ::close(pty.master);
    // Not a wait for lines that have gone, ending in "Device timeout".
    test::expect_port_failure(fatal_error_from([&] { port->write_text("0O"); }), ErrorCode::DeviceIoError);
    port->close();
    ::close(pty.slave);
}

TEST(SerialDevice, DeviceHeldByAnotherProgramIsUnavailableAndLeftAlone)
{
    test::PtyDevice port;
    const termios before = port.line_mode();
    const test::HeldDevice other(port.slave_path());
    expect_unavailable(fatal_error_from([&] { SerialDevice device(port.slave_path()); }));
    EXPECT_TRUE(same_modes(port.line_mode(), before));
    EXPECT_FALSE(port.is_exclusive());
}

TEST(SerialDevice, DeviceIsNeverShared)
{
    // Root opens an exclusive terminal all the same: the lock keeps the
    // second opening out.
    test::PtyDevice port;
    SerialDevice first(port.slave_path());
    expect_unavailable(fatal_error_from([&] { SerialDevice second(port.slave_path()); }));
    first.release();
    EXPECT_NO_THROW(SerialDevice again(port.slave_path()));
}

TEST(SerialDevice, CharacterDeviceThatIsNoTerminalIsUnavailable)
{
    expect_unavailable(fatal_error_from([] { SerialDevice device("/dev/null"); }));
}

class NotASerialPort : public ::testing::Test {
protected:
    test::NotADeviceDirectory paths_;
    const fs::path& dir_ = paths_.directory();
    const fs::path& file_ = paths_.old_file();
};

TEST_F(NotASerialPort, RegularFileIsUnavailableAndUntouched)
{
    expect_unavailable(fatal_error_from([&] { SerialDevice device(file_); }));
    EXPECT_TRUE(paths_.old_file_untouched());
}

TEST_F(NotASerialPort, MissingPathIsUnavailableAndNotCreated)
{
    const fs::path missing = dir_ / "ttyS9";
    expect_unavailable(fatal_error_from([&] { SerialDevice device(missing); }));
    EXPECT_FALSE(fs::exists(missing));
}

TEST_F(NotASerialPort, DirectoryAndFifoAreUnavailable)
{
    const fs::path fifo = dir_ / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    expect_unavailable(fatal_error_from([&] { SerialDevice device(dir_); }));
    expect_unavailable(fatal_error_from([&] { SerialDevice device(fifo); }));
}

TEST(HostTicks, FiftyFiveMsTicksThatWrapAfterADay)
{
    using std::chrono::milliseconds;
    const std::chrono::nanoseconds day = milliseconds(kTickMilliseconds) * kTicksPerDay;
    EXPECT_EQ(ticks_after(0ns), 0u);
    EXPECT_EQ(ticks_after(54'999'999ns), 0u);
    EXPECT_EQ(ticks_after(55ms), 1u);
    EXPECT_EQ(ticks_after(19 * 55ms), 19u);
    EXPECT_EQ(ticks_after(day - 1ns), kTicksPerDay - 1);
    EXPECT_EQ(ticks_after(day), 0u);
    EXPECT_EQ(ticks_after(3 * day + 110ms), 2u);
    EXPECT_LT(clock_ticks(host_clock()), kTicksPerDay);
}

// The four serial names on four pseudo-terminals, through the host's opener.
class HostSerialPorts : public ::testing::Test {
protected:
    static constexpr std::array<PortName, 4> kPorts{PortName::Com1, PortName::Com2, PortName::Com3,
                                                    PortName::Com4};

    void SetUp() override
    {
        for (std::size_t i = 0; i < kPorts.size(); ++i) {
            const std::string name = port_variable(kPorts[i]);
            if (const char* value = std::getenv(name.c_str()))
                saved_[i] = value;
            ::setenv(name.c_str(), devices_[i].slave_path().c_str(), 1);
        }
    }
    void TearDown() override
    {
        for (std::size_t i = 0; i < kPorts.size(); ++i) {
            const std::string name = port_variable(kPorts[i]);
            if (saved_[i])
                ::setenv(name.c_str(), saved_[i]->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }

    std::array<test::PtyDevice, 4> devices_;
    std::array<std::optional<std::string>, 4> saved_;
    HostPortOpener ports_;
};

TEST_F(HostSerialPorts, EachNameGoesToItsOwnDeviceWithACarriageReturnAlone)
{
    for (std::size_t i = 0; i < kPorts.size(); ++i) {
        send_command(ports_, kPorts[i], "\x1B&l0O", false);
        for (std::size_t j = 0; j < kPorts.size(); ++j)
            EXPECT_EQ(devices_[j].read_all(10ms), i == j ? "\x1B&l0O\r" : "") << "COM" << i + 1;
    }
}

TEST_F(HostSerialPorts, HeldDeviceIsUnavailable)
{
    const test::HeldDevice other(devices_[1].slave_path());
    expect_unavailable(fatal_error_from([&] { send_command(ports_, PortName::Com2, "E", false); }));
    EXPECT_EQ(devices_[1].read_all(10ms), "");
}

}  // namespace
}  // namespace qv
