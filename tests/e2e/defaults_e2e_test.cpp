// quorvantelle --defaults, the real program: in tmux for what the prompt
// row says, on a pipe for the bytes a loopback printer and pseudo-terminal
// devices receive, and through a private CUPS queue, which cannot answer.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "support/cups_scheduler.h"
#include "support/expected_commands.h"
#include "support/pjl_printer.h"
#include "support/process.h"
#include "support/tcp_listener.h"
#include "support/tmux_session.h"

namespace qv {
namespace {

using namespace std::chrono_literals;
using Lines = std::vector<std::string>;
using test::PjlBehaviour;
using test::visible;

const std::string kExit = "\x1B%-12345X";
const std::string kTestPrint = "Please support the Shareware concept!\r\n\f\r\n";

// The prompt row from column 3 to the box's inner edge, as tmux shows it
// (after "║ ", whose frame character is three bytes of UTF-8).
std::string prompt_row(const Lines& lines)
{
    return lines.size() > 22 && lines[22].size() > 4 ? test::trimmed(lines[22].substr(4, 34)) : std::string();
}

// One defaults job for these DEFAULT lines, whatever its token.
void expect_defaults_job(const std::string& job, const std::vector<std::string>& settings)
{
    std::string start = kExit + "@PJL\r\n";
    std::string end;
    for (const std::string& setting : settings) {
        start += "@PJL DEFAULT " + setting + "\r\n";
        end += "@PJL DINQUIRE " + setting.substr(0, setting.find('=')) + "\r\n";
    }
    start += "@PJL ECHO QV";
    end += kExit;
    EXPECT_TRUE(job.starts_with(start) && job.ends_with(end)) << visible(job);
    EXPECT_LT(job.size(), start.size() + end.size() + 24) << visible(job);
}

class DefaultsOnTerminal : public ::testing::Test {
protected:
    void start(PjlBehaviour behaviour, const std::string& answer_seconds = "2")
    {
        printer = std::make_unique<test::PjlNetworkPrinter>(behaviour);
        test::PaneRun run;
        run.program = QUORVANTELLE_BINARY;
        run.arguments = {"--defaults"};
        run.environment = {{"QUORVANTELLE_LPT1", printer->uri()}, {"QUORVANTELLE_NET_TIMEOUT", answer_seconds}};
        pane = std::make_unique<test::TmuxSession>(run);
        // The menu as always, but for the hint on the prompt row.
        const auto [painted, lines] = pane->wait_for_screen([](const Lines& shown) {
            return prompt_row(shown) == "Keys set the printer's defaults";
        });
        ASSERT_TRUE(painted);
        const auto& menu = test::expected_menu_rows();
        for (std::size_t row = 0; row < menu.size(); ++row) {
            if (row != 22) {
                EXPECT_EQ(test::trimmed(lines[row]), menu[row]) << "row " << row + 1;
            }
        }
    }
    // Waits until the prompt row says this.
    bool says(const std::string& message)
    {
        return pane->wait_for_screen([&](const Lines& lines) { return prompt_row(lines) == message; }).first;
    }

    std::unique_ptr<test::PjlNetworkPrinter> printer;
    std::unique_ptr<test::TmuxSession> pane;
};

TEST_F(DefaultsOnTerminal, PromptRowSaysWhatEachKeyDidUntilTheNextKey)
{
    start(PjlBehaviour::Answers);
    EXPECT_EQ(pane->capture()[22].substr(4, 31), "Keys set the printer's defaults");

    pane->send_text("f");
    EXPECT_TRUE(says("Printer default saved"));
    EXPECT_EQ(printer->defaults().at("ORIENTATION"), "LANDSCAPE");

    pane->send_text("I");
    EXPECT_TRUE(says("No printer default for this key"));

    pane->send_text("R1000");
    pane->send_keys({"Enter"});
    EXPECT_TRUE(says("No printer default for this value"));

    pane->send_text("Z");
    ASSERT_TRUE(pane->wait_for_screen([](const Lines& lines) { return lines[22] == test::expected_menu_rows()[22]; })
                    .first);

    pane->send_text("H");
    EXPECT_TRUE(says("(L)ong or (Short) Edge Binding?"));
    pane->send_text("S");
    EXPECT_TRUE(says("Printer default saved"));
    EXPECT_EQ(printer->defaults().at("DUPLEX"), "ON");
    EXPECT_EQ(printer->defaults().at("BINDING"), "SHORTEDGE");

    pane->send_keys({"Escape"});
    EXPECT_EQ(pane->wait_for_exit(), 0);
    EXPECT_EQ(pane->modes_after(), pane->modes_before());
    EXPECT_EQ(printer->jobs(2, 2s).size(), 2u);  // I, R1000 and Z sent nothing
}

// What --defaults stored is what --status reads back from the printer.
TEST_F(DefaultsOnTerminal, StatusShowsTheDefaultsTheKeysStored)
{
    start(PjlBehaviour::Answers);
    pane->send_text("f");
    EXPECT_TRUE(says("Printer default saved"));
    pane->send_text("H");
    EXPECT_TRUE(says("(L)ong or (Short) Edge Binding?"));
    pane->send_text("S");
    EXPECT_TRUE(says("Printer default saved"));
    pane->send_keys({"Escape"});
    EXPECT_EQ(pane->wait_for_exit(), 0);

    test::ProcessRun run;
    run.arguments = {"--status"};
    run.environment = {{"QUORVANTELLE_LPT1", printer->uri()}, {"QUORVANTELLE_NET_TIMEOUT", "2"}};
    const test::ProcessResult status = test::run_quorvantelle(run);
    EXPECT_EQ(status.exit_status, 0);
    EXPECT_NE(status.standard_output.find(
                  "\nDefaults: ORIENTATION=LANDSCAPE, PAPER=LETTER, COPIES=1, DUPLEX=ON, BINDING=SHORTEDGE\n"),
              std::string::npos)
        << visible(status.standard_output);
}

TEST_F(DefaultsOnTerminal, PrinterThatKeepsItsOwnValueOrDoesNotKnowIt)
{
    start(PjlBehaviour::KeepsOwnValue);
    pane->send_text("P");
    EXPECT_TRUE(says("Printer kept LETTER"));
    pane->send_keys({"Escape"});
    EXPECT_EQ(pane->wait_for_exit(), 0);

    start(PjlBehaviour::Unknown);
    pane->send_text("G");
    EXPECT_TRUE(says("Printer has no such default"));
    pane->send_keys({"Escape"});
    EXPECT_EQ(pane->wait_for_exit(), 0);
}

// A printer that never answers: the prompt row says that the answers are
// awaited, and a key typed meanwhile acts once the wait is over.
TEST_F(DefaultsOnTerminal, SaysItWaitsForTheAnswersAndAKeyTypedMeanwhileActsAfterwards)
{
    start(PjlBehaviour::Silent, "1");
    pane->send_text("f");
    EXPECT_TRUE(says("Waiting for the printer's answer"));
    pane->send_text("E");
    EXPECT_EQ(printer->wait_for_jobs(2, 5s), 2);
    EXPECT_TRUE(says("Waiting for the printer's answer")) << "the second key's own wait";
    EXPECT_TRUE(says("Printer default sent"));
    pane->send_keys({"Escape"});
    EXPECT_EQ(pane->wait_for_exit(), 0);
    const std::vector<std::string> jobs = printer->jobs(2, 2s);
    ASSERT_EQ(jobs.size(), 2u);
    expect_defaults_job(jobs[0], {"ORIENTATION=LANDSCAPE"});
    expect_defaults_job(jobs[1], {"ORIENTATION=PORTRAIT"});
}

test::ProcessResult run_defaults(const std::vector<std::pair<std::string, std::string>>& environment,
                                 const std::string& keys, std::vector<std::string> arguments = {"--defaults"})
{
    test::ProcessRun run;
    run.arguments = std::move(arguments);
    run.environment = environment;
    run.standard_input = keys;
    run.time_limit = 8s;
    return test::run_quorvantelle(run);
}

TEST(DefaultsBytes, NetworkPrinterGetsOneConnectionPerKeyAndF1ItsOwn)
{
    test::PjlNetworkPrinter printer(PjlBehaviour::Answers);
    const test::ProcessResult result =
        run_defaults({{"QUORVANTELLE_LPT1", printer.uri()}, {"QUORVANTELLE_NET_TIMEOUT", "2"}}, "Q;R12\r\x1B");
    EXPECT_EQ(result.exit_status, 0);
    const std::vector<std::string> jobs = printer.jobs(3, 5s);
    ASSERT_EQ(jobs.size(), 3u);
    expect_defaults_job(jobs[0], {"PAPER=COM10"});
    EXPECT_EQ(visible(jobs[1]), visible(kTestPrint));
    expect_defaults_job(jobs[2], {"COPIES=12"});
    EXPECT_EQ(printer.defaults().at("PAPER"), "COM10");
    EXPECT_EQ(printer.defaults().at("COPIES"), "12");
    EXPECT_NE(result.standard_output.find("Printer default saved"), std::string::npos);
}

TEST(DefaultsBytes, PrinterDeviceAndSerialPortGetTheJobAsItStands)
{
    for (const bool serial : {false, true}) {
        SCOPED_TRACE(serial ? "COM1:" : "LPT1:");
        test::PjlPtyPrinter printer(PjlBehaviour::Answers);
        const test::ProcessResult result =
            serial ? run_defaults({{"QUORVANTELLE_COM1", printer.slave_path()}}, "HL\x1B", {"--defaults", "1"})
                   : run_defaults({{"QUORVANTELLE_LPT1", printer.slave_path()}}, "HL\x1B");
        EXPECT_EQ(result.exit_status, 0);
        EXPECT_EQ(printer.wait_for_jobs(1, 2s), 1);
        expect_defaults_job(printer.received(), {"DUPLEX=ON", "BINDING=LONGEDGE"});
        EXPECT_EQ(printer.defaults().at("BINDING"), "LONGEDGE");
        EXPECT_NE(result.standard_output.find("Printer default saved"), std::string::npos);
    }
}

// Bytes in front of the echo on its own line (a job's leftover, NULs after
// a power-up) do not hide the answers after it.
// The echo answered at once, each DINQUIRE only 300 ms later: the wait goes
// on past the echo for the values read back.
TEST(DefaultsBytes, DinquireAnswersThatComeAfterTheEchoAreWaitedFor)
{
    test::PjlNetworkPrinter network(PjlBehaviour::Answers);
    network.delay_dinquire_answers(300ms);
    const test::ProcessResult over_tcp =
        run_defaults({{"QUORVANTELLE_LPT1", network.uri()}, {"QUORVANTELLE_NET_TIMEOUT", "5"}}, "HL\x1B");
    EXPECT_EQ(over_tcp.exit_status, 0);
    EXPECT_NE(over_tcp.standard_output.find("Printer default saved"), std::string::npos) << over_tcp.standard_output;
    EXPECT_EQ(over_tcp.standard_output.find("Printer default sent"), std::string::npos);

    test::PjlPtyPrinter device(PjlBehaviour::Answers);
    device.delay_dinquire_answers(300ms);
    const test::ProcessResult on_lpt1 = run_defaults({{"QUORVANTELLE_LPT1", device.slave_path()}}, "f\x1B");
    EXPECT_EQ(on_lpt1.exit_status, 0);
    EXPECT_NE(on_lpt1.standard_output.find("Printer default saved"), std::string::npos) << on_lpt1.standard_output;
}

TEST(DefaultsBytes, LeftoverBeforeTheEchoStillSaysSaved)
{
    test::PjlNetworkPrinter network(PjlBehaviour::Answers);
    network.say_before_echo("x\x1B");
    const test::ProcessResult over_tcp =
        run_defaults({{"QUORVANTELLE_LPT1", network.uri()}, {"QUORVANTELLE_NET_TIMEOUT", "2"}}, "f\x1B");
    EXPECT_EQ(over_tcp.exit_status, 0);
    EXPECT_NE(over_tcp.standard_output.find("Printer default saved"), std::string::npos);
    EXPECT_EQ(network.defaults().at("ORIENTATION"), "LANDSCAPE");

    test::PjlPtyPrinter device(PjlBehaviour::Answers);
    device.say_now(std::string(3, '\0'));
    const test::ProcessResult on_lpt1 = run_defaults({{"QUORVANTELLE_LPT1", device.slave_path()}}, "f\x1B");
    EXPECT_EQ(on_lpt1.exit_status, 0);
    EXPECT_NE(on_lpt1.standard_output.find("Printer default saved"), std::string::npos);
    EXPECT_EQ(device.wait_for_jobs(1, 2s), 1);
    expect_defaults_job(device.received(), {"ORIENTATION=LANDSCAPE"});
}

TEST(DefaultsBytes, DeviceThatCannotAnswerIsSentAndTheMenuIsUnchangedWithout)
{
    const test::ProcessResult sent = run_defaults({{"QUORVANTELLE_LPT1", "/dev/null"}}, "E\x1B");
    EXPECT_EQ(sent.exit_status, 0);
    EXPECT_NE(sent.standard_output.find("Printer default sent"), std::string::npos);

    // Without --defaults the same keys send PCL, and nothing says defaults.
    test::PjlPtyPrinter printer(PjlBehaviour::Answers);
    const test::ProcessResult menu = run_defaults({{"QUORVANTELLE_LPT1", printer.slave_path()}}, "E\x1B", {});
    EXPECT_EQ(menu.exit_status, 0);
    const std::string portrait = "\x1B&l0O\r\n";
    // Its bytes within a generous bound, then a moment for any byte more.
    printer.received_at_least(portrait.size(), 5s);
    EXPECT_EQ(visible(printer.received_at_least(portrait.size() + 1, 100ms)), visible(portrait));
    EXPECT_EQ(menu.standard_output.find("defaults"), std::string::npos);
}

TEST(DefaultsThroughAQueue, OneRawJobAndDefaultSent)
{
    test::TcpListener printer;
    std::unique_ptr<test::CupsScheduler> scheduler;
    try {
        scheduler = std::make_unique<test::CupsScheduler>();
        scheduler->add_raw_queue("laser", printer.uri());
    } catch (const std::exception& error) {
        FAIL() << "the CUPS scheduler for the test could not be set up: " << error.what();
    }
    auto environment = scheduler->client_environment();
    environment.emplace_back("QUORVANTELLE_LPT1", "cups:laser");
    const test::ProcessResult result = run_defaults(environment, "O\x1B");
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_NE(result.standard_output.find("Printer default sent"), std::string::npos);
    const std::vector<std::string> received = printer.ended_connections(1, 10s);
    ASSERT_EQ(received.size(), 1u);
    expect_defaults_job(received[0], {"PAPER=LETTER"});
}

}  // namespace
}  // namespace qv
