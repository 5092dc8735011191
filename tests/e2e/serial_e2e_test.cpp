// The real program with its keys on a pipe and four pseudo-terminals as
// COM1: to COM4:. A pseudo-terminal has no modem-control lines, so DSR
// and CTS count as up; it neither slows to 300 bit/s nor strips bit 7.

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <algorithm>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "support/expected_commands.h"
#include "support/not_a_device.h"
#include "support/process.h"
#include "support/pty_device.h"

namespace qv {
namespace {

using namespace std::chrono_literals;

const std::string kTestPrint = test::test_print("\r");

using test::KeyCase;
using test::visible;

class SerialPorts : public ::testing::Test {
protected:
    // Every name is mapped, so that no test ever reaches the host's own ports.
    test::ProcessResult run(const std::vector<std::string>& arguments, const std::string& keys)
    {
        test::ProcessRun run;
        run.arguments = arguments;
        run.standard_input = keys;
        for (std::size_t unit = 0; unit < ports_.size(); ++unit)
            run.environment.emplace_back("QUORVANTELLE_COM" + std::to_string(unit + 1),
                                         ports_[unit].slave_path());
        return test::run_quorvantelle(run);
    }

    // What each port received; the program has ended, so it is all there.
    std::array<std::string, 4> received()
    {
        std::array<std::string, 4> bytes;
        for (std::size_t unit = 0; unit < ports_.size(); ++unit)
            bytes[unit] = ports_[unit].read_all(20ms);
        return bytes;
    }

    // Runs the keys on COM2: and gives back what it received.
    std::string sent_on_com2(const std::string& keys)
    {
        const test::ProcessResult result = run({"2"}, keys);
        EXPECT_FALSE(result.timed_out);
        EXPECT_EQ(result.exit_status, 0) << visible(result.standard_output);
        const auto bytes = received();
        EXPECT_EQ(bytes[0] + bytes[2] + bytes[3], "");
        return bytes[1];
    }

    std::array<test::PtyDevice, 4> ports_;
};

class KeysOnASerialPort : public SerialPorts, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeysOnASerialPort, CommandEndsWithACarriageReturnAlone)
{
    const std::string sent = sent_on_com2(GetParam().keys);
    EXPECT_EQ(sent, GetParam().printed) << visible(sent);
}

INSTANTIATE_TEST_SUITE_P(FixedCommands, KeysOnASerialPort,
                         ::testing::ValuesIn(test::ending_with(test::fixed_key_commands(), "\r")));

INSTANTIATE_TEST_SUITE_P(AnsweredKeys, KeysOnASerialPort,
                         ::testing::ValuesIn(test::ending_with(test::answered_key_commands(), "\r")));

INSTANTIATE_TEST_SUITE_P(
    TestPrint, KeysOnASerialPort,
    ::testing::Values(
        // F1: the test line, 13, then the form feed and 13, with no line feed anywhere.
        KeyCase{";", kTestPrint},
        // Every key opens the port anew.
        KeyCase{"E;a", "\x1B" "&l0O\r" + kTestPrint + "\x1B" "E\r"},
        KeyCase{"Z", ""}));

// The line as the device has it while a command is on its way: the port is
// held full, so the program waits in the middle of sending. A pseudo-terminal
// keeps the speed and stop bits it is given, but always reads back as 8 data
// bits without parity; the unit tests check those two on the mode itself.
TEST_F(SerialPorts, DeviceHasTheLineSettingsWhileACommandIsSent)
{
    test::PtyDevice& com2 = ports_[1];
    const termios given = com2.line_mode();
    const speed_t before = cfgetospeed(&given);
    ASSERT_NE(before, B300);
    com2.fill();
    auto program = std::async(std::launch::async, [this] { return run({"2"}, "E"); });

    termios mode = com2.line_mode();
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (cfgetospeed(&mode) != B300 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(5ms);
        mode = com2.line_mode();
    }
    EXPECT_EQ(cfgetospeed(&mode), B300);
    EXPECT_EQ(cfgetispeed(&mode), B300);
    EXPECT_FALSE(mode.c_cflag & CSTOPB) << "one stop bit";
    EXPECT_TRUE(mode.c_cflag & CREAD);
    EXPECT_TRUE(mode.c_cflag & CLOCAL) << "carrier ignored";
    EXPECT_FALSE(mode.c_oflag & OPOST) << "bytes go out unchanged";
    EXPECT_FALSE(mode.c_lflag & (ICANON | ECHO | ISIG));

    // Taking the bytes lets the command finish; the port is given back.
    std::string bytes;
    while (program.wait_for(0s) != std::future_status::ready)
        bytes += com2.read_all(20ms);
    const test::ProcessResult result = program.get();
    bytes += com2.read_all(20ms);
    EXPECT_EQ(result.exit_status, 0) << visible(result.standard_output);
    const std::string tail = bytes.substr(bytes.size() - std::min<std::size_t>(bytes.size(), 16));
    EXPECT_TRUE(bytes.ends_with("\x1B" "&l0O\r")) << visible(tail);
    const termios after = com2.line_mode();
    EXPECT_EQ(cfgetospeed(&after), before);
}

struct ChoiceCase {
    std::vector<std::string> arguments;
    std::size_t unit;  // 0 for COM1:
};

void PrintTo(const ChoiceCase& c, std::ostream* out)
{
    for (const std::string& argument : c.arguments)
        *out << "'" << argument << "' ";
}

class PortChoice : public SerialPorts, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(PortChoice, OnlyTheChosenPortReceives)
{
    const test::ProcessResult result = run(GetParam().arguments, "E");
    EXPECT_EQ(result.exit_status, 0) << visible(result.standard_output);
    const auto bytes = received();
    for (std::size_t unit = 0; unit < bytes.size(); ++unit)
        EXPECT_EQ(visible(bytes[unit]), unit == GetParam().unit ? "<27>&l0O<13>" : "") << "COM" << unit + 1;
}

INSTANTIATE_TEST_SUITE_P(
    DigitOnTheCommandLine, PortChoice,
    ::testing::Values(ChoiceCase{{"1"}, 0}, ChoiceCase{{"2"}, 1}, ChoiceCase{{"3"}, 2}, ChoiceCase{{"4"}, 3},
                      // The last digit wins, across arguments too.
                      ChoiceCase{{"21"}, 0}, ChoiceCase{{"12"}, 1}, ChoiceCase{{"4", "1"}, 0},
                      ChoiceCase{{"/3", "/4"}, 3}, ChoiceCase{{"m3"}, 2}, ChoiceCase{{"10"}, 0},
                      ChoiceCase{{"5", "3", "9"}, 2}));

TEST_F(SerialPorts, DeviceHeldByAnotherProgramIsUnavailable)
{
    const test::HeldDevice other(ports_[0].slave_path());
    const test::ProcessResult result = run({"1"}, "E;");
    test::expect_fatal_report(result, 68, "Device unavailable");
    EXPECT_EQ(received()[0], "");
}

enum class NotATerminal { MissingPath, RegularFile, DevNull };
constexpr const char* kNotATerminalNames[] = {"MissingPath", "RegularFile", "DevNull"};

class SerialNotATerminal : public ::testing::TestWithParam<NotATerminal> {
protected:
    std::filesystem::path path() const
    {
        switch (GetParam()) {
        case NotATerminal::MissingPath:
            return paths_.directory() / "ttyS2";
        case NotATerminal::RegularFile:
            return paths_.old_file();
        case NotATerminal::DevNull:
            break;
        }
        return "/dev/null";
    }

    test::NotADeviceDirectory paths_;
};

TEST_P(SerialNotATerminal, IsUnavailableAndLeftAsItWas)
{
    test::ProcessRun run;
    run.arguments = {"3"};
    run.standard_input = "E;";
    run.environment = {{"QUORVANTELLE_COM3", path().string()}};
    test::expect_fatal_report(test::run_quorvantelle(run), 68, "Device unavailable");
    EXPECT_TRUE(paths_.old_file_untouched());
    EXPECT_TRUE(paths_.holds_only_the_old_file()) << "nothing created";
}

INSTANTIATE_TEST_SUITE_P(Device, SerialNotATerminal,
                         ::testing::Values(NotATerminal::MissingPath, NotATerminal::RegularFile, NotATerminal::DevNull),
                         [](const auto& info) { return std::string(kNotATerminalNames[static_cast<int>(info.param)]); });

}  // namespace
}  // namespace qv
