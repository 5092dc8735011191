// The real program's command line: --help and --version as whole
// arguments only, and every other argument read for its option characters,
// "-m2" choosing monochrome and COM2: as before.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/expected_commands.h"
#include "support/pane_checks.h"
#include "support/process.h"
#include "support/printer_reads.h"
#include "support/pty_device.h"
#include "support/tmux_session.h"

namespace qv {
namespace {

using namespace std::chrono_literals;
using test::visible;

const std::string kMenuTitle = "Quorvantelle     Version 1.0";

struct InfoCase {
    std::vector<std::string> arguments;
    std::string starts;
    std::string ends;
};

void PrintTo(const InfoCase& c, std::ostream* out)
{
    for (const std::string& argument : c.arguments)
        *out << "'" << argument << "' ";
}

class InfoRequest : public ::testing::TestWithParam<InfoCase> {};

// Answered and done: no menu, no terminal codes, no key read, no port opened.
TEST_P(InfoRequest, PrintsItsTextAndExitsWithoutTouchingAPort)
{
    test::PtyDevice printer;
    test::ProcessRun run;
    run.arguments = GetParam().arguments;
    run.environment = {{"QUORVANTELLE_LPT1", printer.slave_path()}};
    run.standard_input = "E;\x1b";
    const test::ProcessResult result = test::run_quorvantelle(run);
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.exit_status, 0);
    const std::string& text = result.standard_output;
    EXPECT_TRUE(text.starts_with(GetParam().starts)) << text;
    EXPECT_TRUE(text.ends_with(GetParam().ends)) << text;
    EXPECT_EQ(text.find(kMenuTitle), std::string::npos) << text;
    EXPECT_EQ(text.find('\x1b'), std::string::npos) << visible(text);
    EXPECT_EQ(text.find('\r'), std::string::npos) << visible(text);
    EXPECT_EQ(printer.read_all(20ms), "");
}

INSTANTIATE_TEST_SUITE_P(
    WholeArgument, InfoRequest,
    ::testing::Values(InfoCase{{"--help"}, "Usage: quorvantelle", "is being sent ends the\n      program once the command is through (not while the port opens, nor\n"
                                                                     "      in the --status or --defaults wait for answers: it ends at once)\n"},
                      InfoCase{{"--version"}, "quorvantelle 1.0\n", "quorvantelle 1.0\n"},
                      // Wherever it stands; the first request wins.
                      InfoCase{{"m2", "--version"}, "quorvantelle 1.0\n", "quorvantelle 1.0\n"},
                      InfoCase{{"--help", "--version"}, "Usage: quorvantelle", "is being sent ends the\n      program once the command is through (not while the port opens, nor\n"
                                                                     "      in the --status or --defaults wait for answers: it ends at once)\n"}));

// Not requests: the program starts, paints its menu and sends the keys to
// the port the option characters choose.
class NotARequest : public ::testing::TestWithParam<std::string> {};

TEST_P(NotARequest, StartsTheProgram)
{
    test::PtyDevice printer;
    test::ProcessRun run;
    run.arguments = {GetParam()};
    run.environment = {{"QUORVANTELLE_LPT1", printer.slave_path()}};
    run.standard_input = "E\x1b";
    const test::ProcessResult result = test::run_quorvantelle(run);
    EXPECT_EQ(result.exit_status, 0) << visible(result.standard_output);
    EXPECT_NE(result.standard_output.find(kMenuTitle), std::string::npos) << visible(result.standard_output);
    EXPECT_EQ(result.standard_output.find("Usage:"), std::string::npos);
    EXPECT_EQ(visible(printer.read_all(20ms)), visible("\x1b&l0O\r\n"));

    // Standard output is a pipe: the menu as plain code page 437 bytes,
    // no terminal codes, every line ended by CR LF.
    const std::string& text = result.standard_output;
    EXPECT_EQ(text.find('\x1b'), std::string::npos) << visible(text);
    EXPECT_TRUE(text.starts_with("\xC9" + std::string(25, '\xCD') + "Quorvantelle")) << visible(text.substr(0, 40));
    EXPECT_NE(text.find("\xBB\r\n"), std::string::npos) << visible(text);
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
        ASSERT_TRUE(at > 0 && text[at - 1] == '\r') << "a line feed alone at byte " << at;
}

// None of these has a digit, so LPT1: keeps the keys.
INSTANTIATE_TEST_SUITE_P(OptionCharactersOnly, NotARequest,
                         ::testing::Values("--HELP", "-help", "--help=yes", "--Version", "-h", "-V", " --help"));

TEST(MonochromeOnComTwo, DashMTwoIsGreyOnBlackAndSendsToComTwo)
{
    std::vector<test::PtyDevice> ports(4);
    std::vector<std::pair<std::string, std::string>> environment;
    for (std::size_t unit = 0; unit < ports.size(); ++unit)
        environment.emplace_back("QUORVANTELLE_COM" + std::to_string(unit + 1), ports[unit].slave_path());
    test::PtyDevice lpt1;
    environment.emplace_back("QUORVANTELLE_LPT1", lpt1.slave_path());

    const auto pane = test::start_quorvantelle({"-m2"}, environment);
    const test::PaneScreen screen = pane->capture_with_colours();
    ASSERT_EQ(screen.cells.size(), 25u);
    for (std::size_t row = 0; row < 25; ++row)
        EXPECT_TRUE(test::line_in(screen, row, 7, 0));

    pane->send_keys({"e"});
    // A serial port's line end is a carriage return alone.
    EXPECT_EQ(visible(test::read_at_least(ports[1], 6)), visible("\x1b&l0O\r"));
    for (std::size_t unit : {0u, 2u, 3u})
        EXPECT_EQ(ports[unit].read_all(20ms), "") << "COM" << unit + 1;
    EXPECT_EQ(lpt1.read_all(20ms), "");
    pane->send_keys({"Escape"});
    EXPECT_EQ(pane->wait_for_exit(), 0);
}

// A launcher that closes a standard stream: the program starts with
// /dev/null in its place, so a closed input is the end of input and a
// closed output loses nothing at the printer.
struct ClosedStreamCase {
    const char* name;
    const char* redirection;  // for the shell that starts the program
    std::string keys;         // on standard input, where it is open
    int status;
    std::string printed;
    bool menu_shown;  // on standard output, where it is open
};

std::ostream& operator<<(std::ostream& out, const ClosedStreamCase& c) { return out << c.name; }

class ClosedStream : public ::testing::TestWithParam<ClosedStreamCase> {};

TEST_P(ClosedStream, StandsInForWhatWasClosed)
{
    const ClosedStreamCase& c = GetParam();
    test::PtyDevice printer;
    test::ProcessRun run;
    run.arguments = {"-c", std::string("exec \"$0\" ") + c.redirection, QUORVANTELLE_BINARY};
    run.environment = {{"QUORVANTELLE_LPT1", printer.slave_path()}};
    run.standard_input = c.keys;
    run.time_limit = 5s;
    const test::ProcessResult result = test::run_process("/bin/sh", run);
    EXPECT_FALSE(result.timed_out) << "waited for keys that cannot come";
    EXPECT_EQ(result.exit_status, c.status) << visible(result.standard_output);
    EXPECT_EQ(result.standard_output.find(kMenuTitle) != std::string::npos, c.menu_shown);
    EXPECT_EQ(visible(printer.read_all(20ms)), visible(c.printed));
}

INSTANTIATE_TEST_SUITE_P(
    AtStart, ClosedStream,
    ::testing::Values(ClosedStreamCase{"InputAtTheMenuEndsAtOnce", "<&-", "", 0, "", true},
                      ClosedStreamCase{"InputAndErrors", "<&- 2>&-", "", 0, "", true},
                      ClosedStreamCase{"OutputLosesNothingAtThePrinter", ">&-", "E;", 0,
                                       "\x1b&l0O\r\n" + test::test_print("\r\n"), false},
                      ClosedStreamCase{"OutputWithTheInputEndingInsideAnAnswer", ">&-", "E I1", 62,
                                       "\x1b&l0O\r\n", false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qv
