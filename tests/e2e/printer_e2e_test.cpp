// The real program with its keys on a pipe and a pseudo-terminal as its
// printer on LPT1: what reaches the printer, and what a failure reports.

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/expected_commands.h"
#include "support/not_a_device.h"
#include "support/process.h"
#include "support/pty_device.h"
#include "support/terminal_program.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

const std::string kEsc = "\x1B";
const std::string kLineEnd = "\r\n";
const std::string kTestPrint = test::test_print(kLineEnd);

using test::KeyCase;
using test::visible;

test::ProcessResult run_with_printer(const std::string& printer, const std::string& keys)
{
    test::ProcessRun run;
    run.environment = {{"QUORVANTELLE_LPT1", printer}};
    run.standard_input = keys;
    return test::run_quorvantelle(run);
}

class PrinterOnPty : public ::testing::Test {
protected:
    // Runs the program on the keys; the end of the keys ends it with 0.
    std::string printed_for(const std::string& keys)
    {
        const test::ProcessResult result = run_with_printer(printer_.slave_path(), keys);
        EXPECT_FALSE(result.timed_out);
        EXPECT_EQ(result.exit_status, 0) << visible(result.standard_output);
        return printer_.read_all();
    }

    test::PtyDevice printer_;
};

class KeysThatPrint : public PrinterOnPty, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeysThatPrint, PrinterReceivesExactlyTheCommand)
{
    const std::string printed = printed_for(GetParam().keys);
    EXPECT_EQ(printed, GetParam().printed) << visible(printed);
}

INSTANTIATE_TEST_SUITE_P(FixedCommands, KeysThatPrint,
                         ::testing::ValuesIn(test::ending_with(test::fixed_key_commands(), kLineEnd)));

INSTANTIATE_TEST_SUITE_P(
    TestPrint, KeysThatPrint,
    ::testing::Values(
        // F1 arrives as ";": the test line, its line end, a form feed and a second line end.
        KeyCase{";", kTestPrint},
        // Every key opens the port anew and the unit's column is back at 0 each time.
        KeyCase{"E;a", "\x1B" "&l0O\r\n" + kTestPrint + "\x1B" "E\r\n"},
        KeyCase{"EE", "\x1B" "&l0O\r\n\x1B" "&l0O\r\n"},
        // Esc ends the program: the keys after it are never read.
        KeyCase{"E" + kEsc + "A", "\x1B" "&l0O\r\n"}));

INSTANTIATE_TEST_SUITE_P(AnsweredKeys, KeysThatPrint,
                         ::testing::ValuesIn(test::ending_with(test::answered_key_commands(), kLineEnd)));

class KeysThatPrintNothing : public PrinterOnPty, public ::testing::WithParamInterface<std::string> {};

TEST_P(KeysThatPrintNothing, PrinterReceivesNothing)
{
    EXPECT_EQ(visible(printed_for(GetParam())), "");
}

INSTANTIATE_TEST_SUITE_P(
    Unbound, KeysThatPrintNothing,
    ::testing::Values("Z", "z", "9", "0", "\r", " ", "\n", kEsc, kEsc + "E",
                      // Refused answers and a duplex answer that is neither edge.
                      "K0\r", "K-3\r", "L\r", "HZ", "H;", "10\r", "8-1\r"),
    [](const ::testing::TestParamInfo<std::string>& info) {
        std::string name;
        for (unsigned char c : info.param)
            name += std::isalnum(c) ? std::string(1, static_cast<char>(c)) : "_" + std::to_string(c);
        return name;
    });

TEST(PrinterFailure, LineSpacingTooLargeIsOverflowWithNothingSent)
{
    test::PtyDevice printer;
    const test::ProcessResult result = run_with_printer(printer.slave_path(), "149151.5\rE");
    test::expect_fatal_report(result, 6, "Overflow", "1000:03D2");
    EXPECT_EQ(visible(printer.read_all()), "");
}

TEST(PrinterFailure, EndOfInputInsideAnAnswerIsInputPastEndOfFile)
{
    test::PtyDevice printer;
    const test::ProcessResult result = run_with_printer(printer.slave_path(), "I12");
    test::expect_fatal_report(result, 62, "Input past end of file", "1000:0348");
    EXPECT_EQ(visible(printer.read_all()), "");
}

TEST(PrinterFailure, DevFullIsOutOfPaper)
{
    const test::ProcessResult result = run_with_printer("/dev/full", "EA");
    test::expect_fatal_report(result, 27, "Out of paper");
    // Standard input is not the console: no key wait.
    EXPECT_EQ(result.standard_output.find("Hit any key"), std::string::npos);
}

// The menu on a pipe, its standard output a full disk: the report is said on
// the standard error instead, and the status is still the report's.
TEST(PrinterFailure, ReportTheStandardOutputRefusesIsOnTheStandardError)
{
    test::ProcessRun run;
    run.environment = {{"QUORVANTELLE_LPT1", "/nonexistent"}};
    run.standard_input = "A";
    run.standard_output_path = "/dev/full";
    const test::ProcessResult result = test::run_quorvantelle(run);
    EXPECT_EQ(result.exit_status, 68);
    EXPECT_EQ(result.standard_error,
              "quorvantelle: the standard output: No space left on device\n"
              "Device unavailable in module QUORVANT at address 1000:02B6\n"
              "LPT1: /nonexistent: no such device (No such file or directory); set QUORVANTELLE_LPT1 to the "
              "printer's device (ls /dev/usb/lp* /dev/lp*); test with quorvantelle --status\n");
}

// A printer device that is a terminal left in the modes a new terminal
// has: the printer gets no CR added to a line end, and the terminal its own
// settings back.
TEST(PrinterOnACookedTerminal, GetsTheBytesAsTheyAreAndItsOwnSettingsBack)
{
    test::PtyDevice printer(test::PtyModes::AsNew);
    const termios before = printer.line_mode();
    const test::ProcessResult result = run_with_printer(printer.slave_path(), "E;");
    EXPECT_EQ(result.exit_status, 0) << visible(result.standard_output);
    EXPECT_EQ(visible(printer.read_all()), visible(test::fixed_command("E", kLineEnd) + kTestPrint));
    EXPECT_TRUE(test::same_modes(printer.line_mode(), before));
}

// Two copies of the program on one printer: while the first is inside a
// command that the printer takes nothing of, the second is refused at once,
// and the printer gets the first command whole, with nothing in it.
TEST(TwoInstances, SecondIsUnavailableWhileTheFirstIsInsideACommand)
{
    using namespace std::chrono_literals;
    test::PtyDevice printer;
    const std::size_t filled = printer.fill();
    test::TerminalRun run;
    run.environment = {{"QUORVANTELLE_LPT1", printer.slave_path()}};
    test::TerminalProgram first(run);
    first.type("E");
    // Held, not only open: the second must not win the hold in between.
    ASSERT_TRUE(test::eventually([&] { return test::holds_flock(first.pid(), printer.slave_path()); }))
        << "the first command never held the device";

    test::ProcessRun second;
    second.environment = run.environment;
    second.standard_input = ";";
    second.time_limit = 5s;
    const test::ProcessResult result = test::run_quorvantelle(second);
    EXPECT_FALSE(result.timed_out) << "the second waited for the first";
    test::expect_fatal_report(result, 68, "Device unavailable");

    // The printer takes bytes again: the first command goes out whole.
    std::string received;
    EXPECT_TRUE(test::eventually(
        [&] {
            received += printer.read_all(20ms);
            return !test::holds_open(first.pid(), printer.slave_path());
        },
        10s));
    received += printer.read_all();
    const std::string command = test::fixed_command("E", kLineEnd);
    EXPECT_EQ(received.size(), filled + command.size());
    EXPECT_EQ(visible(received.substr(received.size() - std::min(received.size(), command.size()))),
              visible(command));
    first.type(kEsc);
    EXPECT_EQ(first.wait_for_exit(), 0);
}

class LptNotADevice : public ::testing::Test {
protected:
    static void expect_unavailable(const test::ProcessResult& result)
    {
        test::expect_fatal_report(result, 68, "Device unavailable");
    }

    test::NotADeviceDirectory paths_;
    const fs::path& dir_ = paths_.directory();
    const fs::path& file_ = paths_.old_file();
};

TEST_F(LptNotADevice, RegularFileIsUnavailableAndLeftAsItWas)
{
    expect_unavailable(run_with_printer(file_, "E;"));
    EXPECT_TRUE(paths_.old_file_untouched());
}

TEST_F(LptNotADevice, MissingPathIsUnavailableAndNotCreated)
{
    const fs::path missing = dir_ / "lp0";
    expect_unavailable(run_with_printer(missing, "E"));
    EXPECT_FALSE(fs::exists(missing));
}

TEST_F(LptNotADevice, DirectoryIsUnavailable)
{
    expect_unavailable(run_with_printer(dir_, "E"));
    EXPECT_TRUE(paths_.holds_only_the_old_file());
}

}  // namespace
}  // namespace qv
