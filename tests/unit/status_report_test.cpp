// quorvantelle --status above the host: the question sent, the report made
// of what came back, and the exit status for each way a printer answers.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "main/status_report.h"
#include "mib/printer_mib.h"
#include "pcl/pjl_job.h"
#include "base/fatal_error.h"
#include "port/open_failure.h"
#include "support/expected_commands.h"
#include "support/pjl_printer.h"

namespace qv {
namespace {

using test::visible;

const std::string kToken = "QV1-2";
const std::string kFactoryDefaultsLine =
    "Defaults: ORIENTATION=PORTRAIT, PAPER=LETTER, COPIES=1, DUPLEX=OFF, BINDING=LONGEDGE\n";

// A port that answers with what the tests' printer says, then ends as told.
struct Script {
    std::optional<test::PjlBehaviour> printer;  // none: nothing comes back
    ListenEnd end_without_all = ListenEnd::Silent;
    std::optional<std::string> device_id;
    std::optional<ErrorCode> open_fails;
    std::optional<OpenFailure> open_failure;  // with open_fails: why
    std::optional<QueueStatus> queue;
    std::string before_echo;  // what the printer says first, on the echo's line
    std::map<std::string, std::string> defaults = test::factory_defaults();
    std::optional<AgentAnswers> agent;  // none: the port has no agent
};

Script printer(std::optional<test::PjlBehaviour> behaviour, ListenEnd end = ListenEnd::Silent)
{
    Script script;
    script.printer = behaviour;
    script.end_without_all = end;
    return script;
}

class ScriptedPorts final : public AnsweringPortOpener {
public:
    explicit ScriptedPorts(Script script) : script_(std::move(script)) {}

    bool answers_over_ipp(PortName) override { return script_.queue.has_value(); }
    QueueStatus ipp_status(PortName) override { return *script_.queue; }
    std::unique_ptr<AnsweringPort> open_answering(PortName port) override
    {
        opened = port;
        if (script_.open_fails && script_.open_failure)
            throw OpenFailed(*script_.open_fails, *script_.open_failure);
        if (script_.open_fails)
            port_failed(*script_.open_fails);
        return std::make_unique<Port>(*this);
    }

    std::unique_ptr<AgentQuery> ask_agent(PortName) override
    {
        struct Answered final : AgentQuery {
            explicit Answered(AgentAnswers given) : given(std::move(given)) {}
            AgentAnswers answers() override { return given; }
            AgentAnswers given;
        };
        if (!script_.agent)
            return nullptr;
        return std::make_unique<Answered>(*script_.agent);
    }

    std::optional<PortName> opened;
    std::string sent;
    bool closed = false;

private:
    struct Port final : AnsweringPort {
        explicit Port(ScriptedPorts& owner) : owner(owner) {}
        void send(std::string_view job) override { owner.sent = job; }
        ListenEnd listen(const AnswerFeed& feed) override
        {
            if (owner.script_.printer) {
                test::PjlPrinterModel printer(*owner.script_.printer, owner.script_.defaults);
                printer.say_before_echo(owner.script_.before_echo);
                const std::string said = printer.take(owner.sent);
                if (!said.empty() && feed(said))
                    return ListenEnd::Complete;
            }
            return owner.script_.end_without_all;
        }
        std::optional<std::string> device_id() override { return owner.script_.device_id; }
        void close() noexcept override { owner.closed = true; }
        ScriptedPorts& owner;
    };
    Script script_;
};

StatusOutcome status_of(const Script& script, ScriptedPorts** ports_out = nullptr)
{
    static std::unique_ptr<ScriptedPorts> ports;
    ports = std::make_unique<ScriptedPorts>(script);
    if (ports_out)
        *ports_out = ports.get();
    return run_status(*ports, PortName::Com2, kToken);
}

TEST(StatusReport, AnsweringPrinterGivesEveryLineAndTheQuestionIsOneJob)
{
    ScriptedPorts* ports = nullptr;
    const StatusOutcome outcome = status_of(printer(test::PjlBehaviour::Answers), &ports);
    EXPECT_EQ(outcome.exit_status, 0);
    EXPECT_EQ(outcome.report, "Printer: HP LaserJet 4\nStatus: 00 READY (code 10001, online)\nPages: 1234\n" +
                                  kFactoryDefaultsLine);
    EXPECT_EQ(ports->opened, PortName::Com2);
    EXPECT_EQ(visible(ports->sent), visible(status_query_job(kToken)));
    EXPECT_TRUE(ports->closed);
}

TEST(StatusReport, DeviceIdAddsMakerModelLanguagesAndWarnsWithoutPcl)
{
    Script script = printer(test::PjlBehaviour::BarePageCount);
    script.device_id = "MFG:HP;MDL:LaserJet 4050;CMD:PJL,PCL,POSTSCRIPT;";
    EXPECT_EQ(status_of(script).report, "Printer: HP LaserJet 4\nStatus: 00 READY (code 10001, online)\nPages: 1234\n" +
                                            kFactoryDefaultsLine +
                                            "Maker: HP\nModel: LaserJet 4050\nLanguages: PJL, PCL, POSTSCRIPT\n");
    script.device_id = "MFG:HP;MDL:DeskJet;CMD:PCL3GUI,\x1B[2J;";
    const std::string report = status_of(script).report;
    EXPECT_NE(report.find("Languages: PCL3GUI, \\x1B[2J\n"), std::string::npos) << report;
    EXPECT_NE(report.find("Warning: the printer lists no PCL among its languages"), std::string::npos) << report;
}

TEST(StatusReport, UnknownsHalfAnswersAndHostileTextStayUnknownOrEscaped)
{
    EXPECT_EQ(status_of(printer(test::PjlBehaviour::Unknown)).report,
              "Printer: unknown\nStatus: unknown\nPages: unknown\n");
    const StatusOutcome half = status_of(printer(test::PjlBehaviour::HalfThenStops));
    EXPECT_EQ(half.exit_status, 0);
    EXPECT_EQ(half.report, "Printer: HP LaserJet 4\nStatus: unknown\nPages: unknown\n");
    const StatusOutcome hostile = status_of(printer(test::PjlBehaviour::ControlsInId));
    EXPECT_EQ(hostile.report.substr(0, hostile.report.find('\n')), "Printer: Laser\\x1B[2J\\x07Jet\\x9B31m 4");
}

// The defaults line holds what the printer named, in the order asked,
// each value escaped; it is left out when the printer named none.
TEST(StatusReport, DefaultsLineLeavesOutWhatThePrinterDoesNotName)
{
    Script script = printer(test::PjlBehaviour::Answers);
    script.defaults = {{"COPIES", "3"}, {"PAPER", "A4\x1B[2J"}, {"JOBNAME", "x"}};
    const std::string report = status_of(script).report;
    EXPECT_NE(report.find("\nDefaults: PAPER=A4\\x1B[2J, COPIES=3\n"), std::string::npos) << report;
    script.defaults = {};
    EXPECT_EQ(status_of(script).report.find("Defaults"), std::string::npos);
    EXPECT_EQ(status_of(printer(test::PjlBehaviour::HalfThenStops)).report.find("Defaults"), std::string::npos);
}

TEST(StatusReport, SilentPrinterIsDeviceTimeout)
{
    for (const auto behaviour : {std::optional<test::PjlBehaviour>{}, std::optional{test::PjlBehaviour::Silent}}) {
        const StatusOutcome outcome = status_of(printer(behaviour));
        EXPECT_EQ(outcome.exit_status, 24);
        EXPECT_EQ(outcome.report, "");
        EXPECT_EQ(visible(outcome.failure), visible("Device timeout in module QUORVANT at address 1000:02B6\n"));
    }
}

TEST(StatusReport, PortThatCannotReadSaysSoWithItsOwnStatus)
{
    Script script = printer(std::nullopt, ListenEnd::CannotRead);
    const StatusOutcome outcome = status_of(script);
    EXPECT_EQ(outcome.exit_status, kCannotReadStatus);
    EXPECT_EQ(outcome.report, "COM2: cannot read the printer's answers\n");
    // A printer that sent a few bytes of someone else's and then ended is
    // still one we could not hear.
    script.device_id = "MFG:HP;MDL:LJ;CMD:PCL;";
    EXPECT_EQ(status_of(script).report, "COM2: cannot read the printer's answers\nMaker: HP\nModel: LJ\nLanguages: PCL\n");
}

TEST(StatusReport, PrinterThatFillsTheReaderBeforeItsEchoSaysSoWithItsOwnStatus)
{
    Script script = printer(test::PjlBehaviour::Answers);
    script.before_echo = std::string(kMaxPjlBytes, 'x');
    script.device_id = "MFG:HP;MDL:LJ;CMD:PCL;";
    const StatusOutcome outcome = status_of(script);
    EXPECT_EQ(outcome.exit_status, kTooMuchStatus);
    EXPECT_EQ(outcome.report, "COM2: the printer sent 64 KiB without answering\nMaker: HP\nModel: LJ\nLanguages: PCL\n");
    // With room left for the answers after it, the echo is heard.
    script.before_echo.resize(kMaxPjlBytes - 1024);
    EXPECT_EQ(status_of(script).exit_status, 0);
}

TEST(StatusReport, PortThatCannotBeOpenedIsItsFailure)
{
    Script script;
    script.open_fails = ErrorCode::DeviceUnavailable;
    const StatusOutcome outcome = status_of(script);
    EXPECT_EQ(outcome.exit_status, 68);
    EXPECT_EQ(outcome.report, "");
    EXPECT_EQ(visible(outcome.failure), visible("Device unavailable in module QUORVANT at address 1000:02B6\n"));
}

TEST(StatusReport, PortThatCannotBeOpenedSaysWhyAfterTheReportLine)
{
    Script script;
    script.open_fails = ErrorCode::DeviceUnavailable;
    script.open_failure = OpenFailure{OpenCause::NoCupsLibrary, "", PortName::Lpt1, {PortTarget::Kind::PrintQueue, "laser"}};
    const StatusOutcome outcome = status_of(script);
    EXPECT_EQ(outcome.exit_status, 68);
    EXPECT_EQ(outcome.report, "");
    EXPECT_EQ(visible(outcome.failure),
              visible("Device unavailable in module QUORVANT at address 1000:02B6\nLPT1: cups:laser: needs the CUPS "
                      "library (libcups.so.2); install Debian's libcups2 (sudo apt install libcups2); test with "
                      "quorvantelle --status\n"));
}

TEST(StatusReport, QueueReportsTheSpoolersViewEscaped)
{
    Script script;
    script.queue = QueueStatus{"laser", "HP LaserJet 4 \x1B]0;x\x07", 5, "Paused", {"paused", "media-empty-error"}, false, 3};
    const StatusOutcome outcome = status_of(script);
    EXPECT_EQ(outcome.exit_status, 0);
    EXPECT_EQ(outcome.report, "Queue: laser\nPrinter: HP LaserJet 4 \\x1B]0;x\\x07\nStatus: stopped (Paused)\n"
                              "Reasons: paused, media-empty-error\nAccepting jobs: no\nQueued jobs: 3\n");
    script.queue = QueueStatus{"q", "", std::nullopt, "", {}, std::nullopt, std::nullopt};
    EXPECT_EQ(status_of(script).report, "Queue: q\nPrinter: unknown\nStatus: unknown\nReasons: unknown\n"
                                        "Accepting jobs: unknown\nQueued jobs: unknown\n");
}

// An IPP printer asked itself: no queue, and what it tells of itself (its
// device ID, its counters) below its state, escaped like everything else.
TEST(StatusReport, IppPrinterReportsItselfWithItsDeviceIdAndCounters)
{
    Script script;
    QueueStatus status;
    status.make_and_model = "Example Laser 4050";
    status.state = 3;
    status.state_reasons = {"none"};
    status.accepting_jobs = true;
    status.queued_jobs = 0;
    status.device_id = "MFG:Example\x1B[2J;MDL:Laser 4050;CMD:PJL,PCL,POSTSCRIPT;";
    status.impressions = 48213;
    status.media_sheets = 30001;
    script.queue = status;
    EXPECT_EQ(status_of(script).report, "Printer: Example Laser 4050\nStatus: idle\nReasons: none\n"
                                        "Accepting jobs: yes\nQueued jobs: 0\nPages: 48213\nSheets: 30001\n"
                                        "Maker: Example\\x1B[2J\nModel: Laser 4050\n"
                                        "Languages: PJL, PCL, POSTSCRIPT\n");

    // Without a device ID or counters those lines are left out; a device
    // ID without PCL warns as for a USB printer.
    status.impressions.reset();
    status.media_sheets.reset();
    status.device_id = "MFG:Example;MDL:Ink 1;CMD:PWGRaster,URF;";
    script.queue = status;
    EXPECT_EQ(status_of(script).report,
              "Printer: Example Laser 4050\nStatus: idle\nReasons: none\nAccepting jobs: yes\nQueued jobs: 0\n"
              "Maker: Example\nModel: Ink 1\nLanguages: PWGRaster, URF\nWarning: the printer lists no PCL among "
              "its languages; it cannot take this program's commands\n");
    status.device_id.clear();
    script.queue = status;
    EXPECT_EQ(status_of(script).report, "Printer: Example Laser 4050\nStatus: idle\nReasons: none\n"
                                        "Accepting jobs: yes\nQueued jobs: 0\n");
}

AgentValue agent_number(AgentOid oid, std::int64_t value)
{
    return {std::move(oid), AgentValue::Kind::Number, value, ""};
}

AgentOid row(OidPrefix column, std::initializer_list<std::uint32_t> index)
{
    AgentOid oid = to_oid(column);
    oid.insert(oid.end(), index);
    return oid;
}

// A printer's agent that gave its status, a page count that differs from
// PJL's, a condition and one toner.
AgentAnswers answering_agent()
{
    return {true,
            {{to_oid(mib::kSysDescr), AgentValue::Kind::Text, 0, "Laser \x1B[2J"},
             agent_number(row(mib::kHrPrinterStatus, {1}), 4),
             agent_number(row(mib::kHrDeviceStatus, {1}), 3),
             {row(mib::kHrPrinterDetectedErrorState, {1}), AgentValue::Kind::Text, 0, "\x10"},
             agent_number(row(mib::kPrtMarkerLifeCount, {1, 1}), 999),
             {row(mib::kPrtMarkerSuppliesDescription, {1, 1}), AgentValue::Kind::Text, 0, "Black"},
             agent_number(row(mib::kPrtMarkerSuppliesType, {1, 1}), 3),
             agent_number(row(mib::kPrtMarkerSuppliesMaxCapacity, {1, 1}), 200),
             agent_number(row(mib::kPrtMarkerSuppliesLevel, {1, 1}), 50)},
            ""};
}

struct AgentCase {
    const char* name;
    std::optional<test::PjlBehaviour> pjl;
    std::string report;
};

void PrintTo(const AgentCase& c, std::ostream* out) { *out << c.name; }

class WithAnAgent : public ::testing::TestWithParam<AgentCase> {};

TEST_P(WithAnAgent, StatusAndPagesSayWhereTheyComeFromAndPjlsAreKept)
{
    Script script = printer(GetParam().pjl);
    script.agent = answering_agent();
    const StatusOutcome outcome = status_of(script);
    EXPECT_EQ(outcome.exit_status, 0);
    EXPECT_EQ(visible(outcome.report), visible(GetParam().report));
}

const std::string kAgentLines =
    "Description: Laser \\x1B[2J\nConditions: no toner\nSupplies: Black (toner): 25% left\n";

INSTANTIATE_TEST_SUITE_P(
    Pjl, WithAnAgent,
    ::testing::Values(
        AgentCase{"Answers", test::PjlBehaviour::Answers,
                  "Printer: HP LaserJet 4\nStatus: 00 READY (code 10001, online, from PJL)\nPages: 1234 (from PJL)\n" +
                      kFactoryDefaultsLine + kAgentLines},
        AgentCase{"QuestionMarks", test::PjlBehaviour::Unknown,
                  "Printer: unknown\nStatus: printing (device warning, from SNMP)\nPages: 999 (from SNMP)\n" +
                      kAgentLines},
        // Not even the echo: the agent's answer is the report.
        AgentCase{"Silent", std::nullopt,
                  "Printer: unknown\nStatus: printing (device warning, from SNMP)\nPages: 999 (from SNMP)\n" +
                      kAgentLines}),
    [](const auto& info) { return std::string(info.param.name); });

// The printer's own words may end in a parenthesis: the source is never
// put inside it.
TEST(StatusReport, SourceOfTheStatusStandsApartFromThePrintersWords)
{
    PjlAnswerReader answers(kToken);
    answers.feed("@PJL ECHO " + kToken + "\r\n\f@PJL INFO STATUS\r\nDISPLAY=\"OFFLINE (COVER)\"\r\n\f");
    const std::string report = printer_status_report(answers, std::nullopt, answering_agent());
    EXPECT_NE(report.find("\nStatus: OFFLINE (COVER) (from PJL)\n"), std::string::npos) << visible(report);
}

TEST(StatusReport, AgentThatDidNotAnswerLeavesThePjlReportAsItWas)
{
    Script script = printer(test::PjlBehaviour::Answers);
    script.agent = AgentAnswers{};
    const std::string pjl_report =
        "Printer: HP LaserJet 4\nStatus: 00 READY (code 10001, online)\nPages: 1234\n" + kFactoryDefaultsLine;
    EXPECT_EQ(status_of(script).report, pjl_report);
    script.agent = AgentAnswers{false, {}, "SNMP needs a library"};
    EXPECT_EQ(status_of(script).report, pjl_report + "Note: SNMP needs a library\n");
    // Neither answered: still the timeout.
    script = printer(std::nullopt);
    script.agent = AgentAnswers{};
    EXPECT_EQ(status_of(script).exit_status, 24);
}

}  // namespace
}  // namespace qv
