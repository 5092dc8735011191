// quorvantelle --status on a socket:// printer that has an SNMP agent too:
// the tests' own PJL printer on a loopback TCP port, and beside it snmpsimd
// serving the recorded printers of tests/support/snmp on a loopback UDP
// port, each chosen by its community.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/expected_commands.h"
#include "support/library_path.h"
#include "support/pjl_printer.h"
#include "support/process.h"
#include "support/snmp_agent.h"

namespace qv {
namespace {

using namespace std::chrono_literals;
using test::PjlBehaviour;
using test::visible;

const std::string kDefaults = "Defaults: ORIENTATION=PORTRAIT, PAPER=LETTER, COPIES=1, DUPLEX=OFF, BINDING=LONGEDGE";
const std::string kPjlReport =
    "Printer: HP LaserJet 4\nStatus: 00 READY (code 10001, online)\nPages: 1234\n" + kDefaults + "\n";

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(visible(line));
    return lines;
}

struct Timed {
    test::ProcessResult result;
    std::chrono::milliseconds took;
};

Timed run_status(const std::string& uri, std::uint16_t agent_port, const std::string& community,
                 const std::string& limit = "1")
{
    test::ProcessRun run;
    run.arguments = {"--status"};
    run.environment = {{"QUORVANTELLE_LPT1", uri},
                       {"QUORVANTELLE_NET_TIMEOUT", limit},
                       {"QUORVANTELLE_SNMP_PORT", std::to_string(agent_port)},
                       {"QUORVANTELLE_SNMP_COMMUNITY", community}};
    run.time_limit = 20s;
    const auto start = std::chrono::steady_clock::now();
    test::ProcessResult result = test::run_quorvantelle(run);
    return {std::move(result),
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)};
}

class AgentStatus : public ::testing::Test {
protected:
    static void SetUpTestSuite() { agent_ = std::make_unique<test::SnmpAgent>(); }
    static void TearDownTestSuite() { agent_.reset(); }
    static std::unique_ptr<test::SnmpAgent> agent_;
};
std::unique_ptr<test::SnmpAgent> AgentStatus::agent_;

struct RecordedCase {
    const char* community;  // the recording
    PjlBehaviour pjl;
    std::vector<std::string> report;
};

void PrintTo(const RecordedCase& c, std::ostream* out) { *out << c.community; }

class RecordedPrinter : public AgentStatus, public ::testing::WithParamInterface<RecordedCase> {};

TEST_P(RecordedPrinter, ReportHasTheAgentsLinesBesidePjls)
{
    test::PjlNetworkPrinter printer(GetParam().pjl);
    const Timed run = run_status(printer.uri(), agent_->port(), GetParam().community, "5");
    EXPECT_FALSE(run.result.timed_out);
    EXPECT_EQ(run.result.exit_status, 0) << run.result.standard_error << agent_->log();
    EXPECT_EQ(lines_of(run.result.standard_output), GetParam().report) << agent_->log();
    // The job went out as ever, beside the agent's questions.
    EXPECT_EQ(printer.jobs(1, 5s).size(), 1u);
}

std::vector<std::string> hostile_report()
{
    std::vector<std::string> report{
        "Printer: HP LaserJet 4",
        "Status: 00 READY (code 10001, online, from PJL)",
        "Pages: 1234 (from PJL)",
        kDefaults,
        "Description: \\x1B]0;owned\\x07B\\x9B31m\\x1B[2J\\x0D\\x0A",
        "Conditions: none",
        "Supplies: Toner\\x1B[2J\\x07\\x9B (toner): 50% left",
        "Supplies: " + std::string(128, 'A') + "... (toner): 50% left",
    };
    // 40 rows recorded; the first 32 are read.
    for (int row = 3; row <= 32; ++row)
        report.push_back("Supplies: Toner " + std::to_string(row) + " (toner): " + std::to_string(row) + "% left");
    return report;
}

INSTANTIATE_TEST_SUITE_P(
    Recordings, RecordedPrinter,
    ::testing::Values(
        RecordedCase{"mono-laser",
                     PjlBehaviour::Answers,
                     {"Printer: HP LaserJet 4", "Status: 00 READY (code 10001, online, from PJL)",
                      "Pages: 1234 (from PJL)", kDefaults, "Description: Example Mono Laser 4250", "Conditions: none",
                      "Supplies: Black Toner Cartridge (toner): 63% left", "Supplies: Imaging Drum (drum): 75% left"}},
        // Its counter says 99999: PJL's answer is kept.
        RecordedCase{"colour-laser",
                     PjlBehaviour::Answers,
                     {"Printer: HP LaserJet 4", "Status: 00 READY (code 10001, online, from PJL)",
                      "Pages: 1234 (from PJL)", kDefaults, "Description: Example Colour Laser 500", "Conditions: low toner",
                      "Supplies: Cyan Toner (toner): 80% left", "Supplies: Magenta Toner (toner): 5% left",
                      "Supplies: Yellow Toner (toner): 0% left",
                      "Supplies: Black Toner Cartridge (toner cartridge): 100% left",
                      "Supplies: Waste Toner Box (waste toner): 20% full"}},
        // PJL knows nothing ("?"): the agent's status and counter stand in.
        RecordedCase{"every-error",
                     PjlBehaviour::Unknown,
                     {"Printer: unknown", "Status: other (device down, from SNMP)", "Pages: 10 (from SNMP)",
                      "Description: Example Troubled Laser",
                      "Conditions: low paper, no paper, low toner, no toner, door open, jammed, offline, service "
                      "requested, input tray missing, output tray missing, marker supply missing, output near full, "
                      "output full, input tray empty, overdue preventive maintenance, condition 15",
                      "Supplies: Toner (toner): 0% left"}},
        RecordedCase{"levels-in-words",
                     PjlBehaviour::Answers,
                     {"Printer: HP LaserJet 4", "Status: 00 READY (code 10001, online, from PJL)",
                      "Pages: 1234 (from PJL)", kDefaults, "Description: Example Laser", "Conditions: none",
                      "Supplies: Unknown Toner (toner): unknown", "Supplies: Some Toner (toner): some remaining",
                      "Supplies: Fuser (fuser): not reported",
                      "Supplies: Drum Of Unknown Size (drum): some remaining",
                      "Supplies: Waste Box (waste toner): some room left", "Supplies: Empty Toner (toner): 0% left"}},
        RecordedCase{"hostile-strings", PjlBehaviour::Answers, hostile_report()}),
    [](const auto& info) {
        std::string name = info.param.community;
        std::erase(name, '-');
        return name;
    });

TEST_F(AgentStatus, PrinterSilentOnPjlIsReportedFromItsAgentAlone)
{
    test::PjlNetworkPrinter printer(PjlBehaviour::Silent);
    const Timed run = run_status(printer.uri(), agent_->port(), "mono-laser");
    EXPECT_EQ(run.result.exit_status, 0);
    EXPECT_EQ(lines_of(run.result.standard_output),
              (std::vector<std::string>{"Printer: unknown", "Status: idle (device running, from SNMP)",
                                        "Pages: 1234 (from SNMP)", "Description: Example Mono Laser 4250",
                                        "Conditions: none", "Supplies: Black Toner Cartridge (toner): 63% left",
                                        "Supplies: Imaging Drum (drum): 75% left"}));
}

TEST_F(AgentStatus, PortZeroSwitchesTheAgentOff)
{
    test::PjlNetworkPrinter printer(PjlBehaviour::Answers);
    const Timed asked = run_status(printer.uri(), agent_->port(), "mono-laser");
    EXPECT_NE(asked.result.standard_output.find("\nDescription: Example Mono Laser 4250\n"), std::string::npos)
        << visible(asked.result.standard_output);
    const Timed off = run_status(printer.uri(), 0, "mono-laser");
    EXPECT_EQ(off.result.exit_status, 0);
    EXPECT_EQ(visible(off.result.standard_output), visible(kPjlReport));
}

// An agent that never answers (a community it does not serve, a port that
// swallows every datagram) costs no more than the network limit; one that
// is not there at all (the host refuses the port) costs nothing.
TEST_F(AgentStatus, AgentThatDoesNotAnswerLosesOnlyItsLines)
{
    test::PjlNetworkPrinter printer(PjlBehaviour::Answers);
    const test::SilentAgent silent;
    struct Agent {
        const char* name;
        std::uint16_t port;
        const char* community;
        std::chrono::milliseconds at_most;
    };
    // The same printer and agent with a community it serves: the agent answers.
    const Timed served = run_status(printer.uri(), agent_->port(), "colour-laser");
    EXPECT_NE(served.result.standard_output.find("\nConditions: low toner\n"), std::string::npos)
        << visible(served.result.standard_output);
    for (const Agent& agent : {Agent{"unknown community", agent_->port(), "no-such-printer", 2500ms},
                               Agent{"silent port", silent.port(), "public", 2500ms},
                               Agent{"no agent", test::unused_udp_port(), "public", 900ms}}) {
        const Timed run = run_status(printer.uri(), agent.port, agent.community);
        EXPECT_EQ(run.result.exit_status, 0) << agent.name;
        EXPECT_EQ(visible(run.result.standard_output), visible(kPjlReport)) << agent.name;
        EXPECT_LT(run.took, agent.at_most) << agent.name;
    }
}

// An old agent that answers SNMPv1 alone: v2c gets no answer for half the
// limit, then v1 is asked.
TEST_F(AgentStatus, AgentThatSpeaksOnlyV1IsAskedInV1)
{
    test::PjlNetworkPrinter printer(PjlBehaviour::Answers);
    const test::V1OnlyRelay old_agent(agent_->port());
    const Timed run = run_status(printer.uri(), old_agent.port(), "mono-laser", "2");
    EXPECT_EQ(run.result.exit_status, 0);
    EXPECT_NE(run.result.standard_output.find("\nDescription: Example Mono Laser 4250\n"), std::string::npos)
        << visible(run.result.standard_output);
    EXPECT_NE(run.result.standard_output.find("\nSupplies: Imaging Drum (drum): 75% left\n"), std::string::npos)
        << visible(run.result.standard_output);
    EXPECT_GT(old_agent.dropped(), 0);
    EXPECT_GT(old_agent.passed_on(), 0);
    EXPECT_LT(run.took, 2500ms);
}

TEST_F(AgentStatus, WithoutNetSnmpsLibraryTheReportIsPjlsAndSaysWhatToInstall)
{
    test::PjlNetworkPrinter printer(PjlBehaviour::Answers);
    test::ProcessRun run;
    run.environment = {{"QUORVANTELLE_LPT1", printer.uri()},
                       {"QUORVANTELLE_NET_TIMEOUT", "5"},
                       {"QUORVANTELLE_SNMP_PORT", std::to_string(agent_->port())},
                       {"QUORVANTELLE_SNMP_COMMUNITY", "mono-laser"}};
    const auto library = test::library_path("libsnmp.so.40");
    ASSERT_TRUE(library) << "libsnmp.so.40 is not installed";
    // The library hidden in a mount namespace of the program's own: /dev/null
    // over it, which the loader refuses as it would a missing one.
    run.arguments = {"-m", "sh", "-c", "mount --bind /dev/null \"$0\" 2>/dev/null || exit 77; exec \"$@\"",
                     *library, QUORVANTELLE_BINARY, "--status"};
    const test::ProcessResult result = test::run_process("/usr/bin/unshare", run);
    if (result.exit_status == 77 || (result.exit_status != 0 && result.standard_output.empty()))
        GTEST_SKIP() << "no mount namespace to hide libsnmp in (needs root): " << result.standard_error;
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(visible(result.standard_output),
              visible(kPjlReport + "Note: SNMP needs net-snmp's library (libsnmp.so.40): install Debian's libsnmp40"
                                   " (sudo apt install libsnmp40)\n"));
}

}  // namespace
}  // namespace qv
