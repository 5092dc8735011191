#include "devices/printer_device.h"

#include <fcntl.h>
#include <sys/stat.h>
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
