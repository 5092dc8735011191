#include "devices/printer_device.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <thread>

#include "base/fatal_error.h"
#include "printers/host_ports.h"
#include "port/printer_channel.h"
#include "support/fatal_error_from.h"
#include "support/not_a_device.h"
#include "support/pty_device.h"
#include "support/visible_bytes.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using test::expect_port_failure;
using test::fatal_error_from;

class NotAPrinter : public ::testing::Test {
protected:
    void expect_file_untouched() const { EXPECT_TRUE(paths_.old_file_untouched()); }

    test::NotADeviceDirectory paths_;
    const fs::path& dir_ = paths_.directory();
    const fs::path& file_ = paths_.old_file();
};

TEST_F(NotAPrinter, RegularFileIsUnavailableAndUntouched)
{
    expect_port_failure(fatal_error_from([&] { PrinterDevice device(file_); }), ErrorCode::DeviceUnavailable);
    expect_file_untouched();
}

TEST_F(NotAPrinter, DirectoryIsUnavailable)
{
    expect_port_failure(fatal_error_from([&] { PrinterDevice device(dir_); }), ErrorCode::DeviceUnavailable);
}

TEST_F(NotAPrinter, MissingPathIsUnavailableAndNotCreated)
{
    const fs::path missing = dir_ / "lp0";
    expect_port_failure(fatal_error_from([&] { PrinterDevice device(missing); }), ErrorCode::DeviceUnavailable);
    EXPECT_FALSE(fs::exists(missing));
    EXPECT_TRUE(paths_.holds_only_the_old_file());
}

TEST_F(NotAPrinter, FifoWithoutReaderIsUnavailableWithoutWaiting)
{
    const fs::path fifo = dir_ / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    expect_port_failure(fatal_error_from([&] { PrinterDevice device(fifo); }), ErrorCode::DeviceUnavailable);
}

TEST_F(NotAPrinter, SymlinkToRegularFileIsUnavailableAndUntouched)
{
    const fs::path link = dir_ / "lp0";
    fs::create_symlink(file_, link);
    expect_port_failure(fatal_error_from([&] { PrinterDevice device(link); }), ErrorCode::DeviceUnavailable);
    expect_file_untouched();
}

TEST(PrinterDevice, PseudoTerminalReceivesEveryByteUnchanged)
{
    test::PtyDevice printer;
    std::string sent;
    for (int value = 0; value < 256; ++value)
        sent += static_cast<char>(value);
    {
        PrinterDevice device(printer.slave_path());
        for (char c : sent)
            device.write_byte(static_cast<std::uint8_t>(c));
        device.close();
    }
    EXPECT_EQ(printer.read_all(), sent);
}

TEST(PrinterDevice, DevFullIsOutOfPaper)
{
    PrinterDevice device("/dev/full");
    expect_port_failure(fatal_error_from([&] { device.write_byte('E'); }), ErrorCode::OutOfPaper);
}

TEST(PrinterDevice, PrinterThatTakesNothingTimesOutAfterTheLimit)
{
    test::PtyDevice printer;
    ASSERT_GT(printer.fill(), 0u);
    PrinterDevice device(printer.slave_path(), 200ms);
    const auto start = std::chrono::steady_clock::now();
    expect_port_failure(fatal_error_from([&] { device.write_byte('E'); }), ErrorCode::DeviceTimeout);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 200ms);
}

TEST(PrinterDevice, DeadlineComesFromTheClock)
{
    // Each look at the clock finds half a minute gone: the default limit
    // is over at the first wait, without waiting for it.
    class HalfMinuteEachLook final : public WaitClock {
    public:
        TimePoint now() noexcept override { return now_ += 31s; }
        void sleep(std::chrono::milliseconds) noexcept override {}

    private:
        TimePoint now_ = std::chrono::steady_clock::now();
    } clock;
    test::PtyDevice printer;
    printer.fill();
    PrinterDevice device(printer.slave_path(), kPrinterByteLimit, clock);
    expect_port_failure(fatal_error_from([&] { device.write_byte('E'); }), ErrorCode::DeviceTimeout);
}

TEST(PrinterDevice, PrinterThatTakesTheByteLaterIsWaitedFor)
{
    test::PtyDevice printer;
    const std::size_t filled = printer.fill();
    PrinterDevice device(printer.slave_path(), 10s);
    std::string received;
    std::thread reader([&] {
        std::this_thread::sleep_for(50ms);
        received = printer.read_all();
    });
    device.write_byte('E');
    reader.join();
    received += printer.read_all();
    ASSERT_EQ(received.size(), filled + 1);
    EXPECT_EQ(received.back(), 'E');
}

// Each opening holds the device for itself, so that no other command can
// go out inside one of ours.
TEST(PrinterDeviceHold, AnotherOpeningWhileOneHoldsItIsUnavailable)
{
    test::PtyDevice printer;
    {
        PrinterDevice first(printer.slave_path());
        expect_port_failure(fatal_error_from([&] { PrinterDevice second(printer.slave_path()); }),
                            ErrorCode::DeviceUnavailable);
        expect_port_failure(fatal_error_from([&] { PrinterDevice::open_answering(printer.slave_path()); }),
                            ErrorCode::DeviceUnavailable);
        first.write_byte('E');
    }
    // Closing gives it up.
    PrinterDevice after(printer.slave_path());
    after.write_byte('F');
    after.close();
    EXPECT_EQ(printer.read_all(), "EF");
}

TEST(PrinterDeviceHold, DeviceHeldByAnotherProgramIsUnavailable)
{
    test::PtyDevice printer;
    const test::HeldDevice other(printer.slave_path());
    expect_port_failure(fatal_error_from([&] { PrinterDevice device(printer.slave_path()); }),
                        ErrorCode::DeviceUnavailable);
}

TEST(PrinterDeviceHold, MemoryDevicesAreSharedByEveryone)
{
    const test::HeldDevice other("/dev/null");
    PrinterDevice first("/dev/null");
    PrinterDevice second("/dev/null");
    first.write_byte('E');
    second.write_byte('E');
}

// A printer device that is a terminal (a USB-serial adapter standing in for
// the parallel port), left in the modes a new terminal has.
class PrinterOnACookedTerminal : public ::testing::Test {
protected:
    test::PtyDevice printer_{test::PtyModes::AsNew};
    const termios before_ = printer_.line_mode();
};

TEST_F(PrinterOnACookedTerminal, IsRawWhileOpenWithItsFramingKept)
{
    const auto device = PrinterDevice::open_answering(printer_.slave_path());
    const termios open = printer_.line_mode();
    EXPECT_EQ(open.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
    EXPECT_EQ(open.c_oflag & OPOST, 0u);
    EXPECT_EQ(open.c_iflag & (ICRNL | IXON | IXOFF | ISTRIP), 0u);
    EXPECT_EQ(open.c_cflag, before_.c_cflag);
}

TEST_F(PrinterOnACookedTerminal, BytesGoOutAsTheyAreAndAnswersAreNotEchoed)
{
    const std::string sent = "\x1B&l0O\r\n\n\r\t\x7F\x03\x1A\xFF";
    {
        const auto device = PrinterDevice::open_answering(printer_.slave_path());
        for (char c : sent)
            device->write_byte(static_cast<std::uint8_t>(c));
        printer_.answer("@PJL ECHO QV1\r\n\f");
        EXPECT_EQ(test::visible(printer_.read_all()), test::visible(sent));
    }
    EXPECT_TRUE(test::same_modes(printer_.line_mode(), before_)) << "its own settings back";
}

// The whole way from the port name to the device, as the program goes.
class HostPorts : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const char* value = std::getenv("QUORVANTELLE_LPT1"))
            saved_ = value;
    }
    void TearDown() override
    {
        if (saved_)
            ::setenv("QUORVANTELLE_LPT1", saved_->c_str(), 1);
        else
            ::unsetenv("QUORVANTELLE_LPT1");
    }
    static void map_lpt1(const std::string& path) { ::setenv("QUORVANTELLE_LPT1", path.c_str(), 1); }

    std::optional<std::string> saved_;
    HostPortOpener ports_;
};

TEST_F(HostPorts, Lpt1GoesToTheMappedDeviceWithItsLineEnd)
{
    test::PtyDevice printer;
    map_lpt1(printer.slave_path());
    send_command(ports_, PortName::Lpt1, "\x1B&l0O", false);
    send_command(ports_, PortName::Lpt1, "Please support the Shareware concept!", true);
    EXPECT_EQ(printer.read_all(), "\x1B&l0O\r\nPlease support the Shareware concept!\r\n\f\r\n");
}

TEST_F(HostPorts, Lpt1OnDevFullStopsAtTheFirstByte)
{
    map_lpt1("/dev/full");
    expect_port_failure(fatal_error_from([&] { send_command(ports_, PortName::Lpt1, "\x1B" "E", false); }),
                   ErrorCode::OutOfPaper);
}

}  // namespace
}  // namespace qv
