// quorvantelle --status DEST...: the real program asking the tests' PJL
// printers on loopback (answering, silent, hostile, resetting), a printer
// device on a pseudo-terminal and the queues of a private CUPS scheduler in
// one run, as text and as JSON read back by jq; and --defaults DEST... in
// tmux, every network printer's connection made and its answers awaited
// at the same time.

#include <signal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/cups_scheduler.h"
#include "support/pjl_printer.h"
#include "support/process.h"
#include "support/tcp_listener.h"
#include "support/tmux_session.h"
#include "support/visible_bytes.h"

namespace qv {
namespace {

using namespace std::chrono_literals;
using test::PjlBehaviour;
using test::visible;

const std::string kDefaults =
    "Defaults: ORIENTATION=PORTRAIT, PAPER=LETTER, COPIES=1, DUPLEX=OFF, BINDING=LONGEDGE\n";
const std::string kReport = "Printer: HP LaserJet 4\nStatus: 00 READY (code 10001, online)\nPages: 1234\n" + kDefaults;
const std::string kTimeout = "Device timeout in module QUORVANT at address 1000:02B6\n";
const std::string kUnavailable = "Device unavailable in module QUORVANT at address 1000:02B6\n";

test::ProcessResult run_status(std::vector<std::string> destinations,
                               std::vector<std::pair<std::string, std::string>> environment = {})
{
    test::ProcessRun run;
    run.arguments = {"--status"};
    run.arguments.insert(run.arguments.end(), destinations.begin(), destinations.end());
    run.environment = std::move(environment);
    run.environment.emplace_back("QUORVANTELLE_NET_TIMEOUT", "1");
    run.environment.emplace_back("LC_ALL", "C");
    run.time_limit = 20s;
    return test::run_quorvantelle(run);
}

// The blocks of a text report, each without its blank line.
std::vector<std::string> blocks_of(const std::string& text)
{
    std::vector<std::string> blocks;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\n\n", start);
        blocks.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end + 1 - start));
        start = end == std::string::npos ? text.size() : end + 2;
    }
    return blocks;
}

TEST(FleetStatus, EveryPrinterInTheOrderGivenEachAsAloneAndTheFirstFailuresStatus)
{
    test::PjlNetworkPrinter answers(PjlBehaviour::Answers);
    test::PjlNetworkPrinter silent(PjlBehaviour::Silent);
    test::PjlNetworkPrinter hostile(PjlBehaviour::ControlsInId);
    test::TcpListener resets(test::TcpListener::Behaviour::Resets);
    test::PjlPtyPrinter device(PjlBehaviour::Answers);
    const std::string resetting = "socket://127.0.0.1:" + std::to_string(resets.port());

    const test::ProcessResult result =
        run_status({answers.uri(), "/nonexistent/lp0", silent.uri(), device.slave_path(), hostile.uri(), resetting,
                    "LPT1:"},
                   {{"QUORVANTELLE_LPT1", answers.uri()}});
    EXPECT_FALSE(result.timed_out);
    const std::vector<std::string> blocks = blocks_of(result.standard_output);
    ASSERT_EQ(blocks.size(), 7u) << visible(result.standard_output);
    EXPECT_EQ(blocks[0], "Destination: " + answers.uri() + "\n" + kReport);
    EXPECT_EQ(blocks[1].substr(0, blocks[1].find('\n') + 1), "Destination: /nonexistent/lp0\n");
    EXPECT_NE(blocks[1].find(kUnavailable), std::string::npos) << blocks[1];
    EXPECT_EQ(blocks[2], "Destination: " + silent.uri() + "\n" + kTimeout);
    EXPECT_EQ(blocks[3], "Destination: " + device.slave_path() + "\n" + kReport);
    EXPECT_EQ(visible(blocks[4]),
              visible("Destination: " + hostile.uri() +
                      "\nPrinter: Laser\\x1B[2J\\x07Jet\\x9B31m 4\nStatus: 00 READY (code 10001, online)\nPages: 1234\n" +
                      kDefaults));
    // Whatever the reset gives, it is that printer's own, in its place.
    EXPECT_TRUE(blocks[5].starts_with("Destination: " + resetting + "\n")) << blocks[5];
    EXPECT_GT(blocks[5].size(), ("Destination: " + resetting + "\n").size()) << blocks[5];
    EXPECT_EQ(blocks[6], "Destination: LPT1:\n" + kReport);
    // The first failure in the order given: the missing device.
    EXPECT_EQ(result.exit_status, 68);

    const test::ProcessResult fine = run_status({answers.uri(), device.slave_path()});
    EXPECT_EQ(fine.exit_status, 0);
    const test::ProcessResult silent_first = run_status({silent.uri(), "/nonexistent/lp0"});
    EXPECT_EQ(silent_first.exit_status, 24);
}

TEST(FleetStatus, JsonLinesReadBackByJqKeepTheEscapedBytes)
{
    test::PjlNetworkPrinter answers(PjlBehaviour::Answers);
    test::PjlNetworkPrinter hostile(PjlBehaviour::ControlsInId);
    test::ProcessResult result = run_status({"--json", answers.uri(), hostile.uri(), "/nonexistent/lp0"});
    EXPECT_EQ(result.exit_status, 68);
    test::ProcessRun jq;
    jq.arguments = {"-r", "[.destination, .printer, .status, (.pages|tostring), .defaults.PAPER, .failure, (.exit_status|tostring)]"
                          " | map(. // \"-\") | join(\"|\")"};
    jq.standard_input = result.standard_output;
    const test::ProcessResult read = test::run_process("/usr/bin/jq", jq);
    ASSERT_EQ(read.exit_status, 0) << read.standard_error << visible(result.standard_output);
    EXPECT_EQ(visible(read.standard_output),
              visible(answers.uri() + "|HP LaserJet 4|00 READY (code 10001, online)|1234|LETTER|-|0\n" + hostile.uri() +
                      "|Laser\\x1B[2J\\x07Jet\\x9B31m 4|00 READY (code 10001, online)|1234|LETTER|-|0\n"
                      "/nonexistent/lp0|-|-|null|-|Device unavailable in module QUORVANT at address 1000:02B6|68\n"));
}

class FleetQueues : public ::testing::Test {
protected:
    static constexpr int kShelves = 24;
    static std::string shelf_queue(int shelf) { return (shelf < 10 ? "shelf0" : "shelf") + std::to_string(shelf); }

    void SetUp() override
    {
        try {
            scheduler_ = std::make_unique<test::CupsScheduler>();
            const std::string device = "socket://127.0.0.1:" + std::to_string(printer_.port());
            for (const char* queue : {"mono", "office", "rejecting"})
                scheduler_->add_raw_queue(queue, device);
            // A floor's worth of plain queues beside them.
            for (int shelf = 1; shelf <= kShelves; ++shelf)
                scheduler_->add_raw_queue(shelf_queue(shelf), device);
            scheduler_->run_tool("cupsdisable", {"-r", "toner low", "office"});
            scheduler_->run_tool("cupsreject", {"rejecting"});
            scheduler_->run_tool("lpadmin", {"-p", "mono", "-c", "floor"});
            scheduler_->run_tool("lpadmin", {"-p", "office", "-c", "floor"});
            scheduler_->run_tool("cupsenable", {"floor"});
            scheduler_->run_tool("cupsaccept", {"floor"});
        } catch (const std::exception& error) {
            FAIL() << "the CUPS scheduler for the test could not be set up: " << error.what();
        }
    }

    test::TcpListener printer_;
    std::unique_ptr<test::CupsScheduler> scheduler_;
};

TEST_F(FleetQueues, EveryQueueAndClassInTheSchedulersOrderFromOneRequest)
{
    const test::ProcessResult result = run_status({"cups:*", "cups:nosuchqueue"}, scheduler_->client_environment());
    EXPECT_EQ(result.exit_status, 68);
    const std::vector<std::string> blocks = blocks_of(result.standard_output);
    const std::size_t queues = 4 + kShelves;  // three queues, a class and the shelves
    ASSERT_EQ(blocks.size(), queues + 1) << result.standard_output;

    // The scheduler's own order, as lpstat lists its printers and classes.
    std::vector<std::string> listed;
    std::istringstream lpstat(scheduler_->run_tool("lpstat", {"-p"}));
    for (std::string line; std::getline(lpstat, line);)
        if (line.starts_with("printer "))
            listed.push_back(line.substr(8, line.find(' ', 8) - 8));
    ASSERT_EQ(listed.size(), queues);
    for (std::size_t i = 0; i < listed.size(); ++i) {
        EXPECT_TRUE(blocks[i].starts_with("Destination: cups:" + listed[i] + "\nQueue: " + listed[i] + "\n"))
            << blocks[i];
        if (listed[i] == "office") {
            EXPECT_NE(blocks[i].find("\nStatus: stopped (toner low)\n"), std::string::npos) << blocks[i];
        }
        if (listed[i] == "rejecting") {
            EXPECT_NE(blocks[i].find("\nAccepting jobs: no\n"), std::string::npos) << blocks[i];
        }
        if (listed[i] == "mono" || listed[i] == "floor" || listed[i].starts_with("shelf")) {
            EXPECT_NE(blocks[i].find("\nStatus: idle\n"), std::string::npos) << blocks[i];
        }
    }
    EXPECT_EQ(blocks[queues], "Destination: cups:nosuchqueue\n" + kUnavailable +
                             "LPT1: cups:nosuchqueue: the spooler has no such queue (The printer or class does not "
                             "exist.); lpstat -p -d lists the queues and the default; name one as "
                             "QUORVANTELLE_LPT1=cups:QUEUE; test with quorvantelle --status\n");
    EXPECT_EQ(printer_.accepted(), 0u);  // asking a queue sends its printer nothing
}

// The prompt row shows `message` within `limit`.
bool prompt_says(const test::TmuxSession& pane, const std::string& message,
                 std::chrono::milliseconds limit = test::kPaneWait)
{
    return pane
        .wait_for_screen(
            [&](const std::vector<std::string>& lines) {
                return lines.size() > 22 && lines[22].find(message) != std::string::npos;
            },
            limit)
        .first;
}

// The menu of --defaults for the destinations, with `limit` seconds as
// the network limit, and F pressed once it is there; null where the menu
// never came.
std::unique_ptr<test::TmuxSession> defaults_menu_pressing_f(
    const std::vector<std::string>& destinations, const std::string& limit,
    std::vector<std::pair<std::string, std::string>> environment = {})
{
    test::PaneRun run;
    run.program = QUORVANTELLE_BINARY;
    run.arguments = {"--defaults"};
    run.arguments.insert(run.arguments.end(), destinations.begin(), destinations.end());
    run.environment = std::move(environment);
    run.environment.emplace_back("QUORVANTELLE_NET_TIMEOUT", limit);
    auto pane = std::make_unique<test::TmuxSession>(run);
    if (!prompt_says(*pane, "Keys set the printer's defaults"))
        return nullptr;
    pane->send_text("F");
    return pane;
}

// After the program has ended: the lines it left for each printer, once
// the one for the printer named `last` is there.
std::vector<std::string> lines_on_leaving(const test::TmuxSession& pane, const std::string& last)
{
    const auto [left, lines] = pane.wait_for_screen([&](const std::vector<std::string>& shown) {
        return std::any_of(shown.begin(), shown.end(), [&](const std::string& line) { return line.starts_with(last); });
    });
    std::vector<std::string> said;
    if (left)
        for (const std::string& line : lines)
            if (line.starts_with("socket://") || line.starts_with("cups:"))
                said.push_back(test::trimmed(line));
    return said;
}

// --defaults for three printers in tmux: one saves the value, one keeps
// its own, one never answers.
TEST(FleetDefaults, PromptCountsThePrintersThatSavedAndTheLinesOnLeavingSayWhatEachKept)
{
    test::PjlNetworkPrinter saves(PjlBehaviour::Answers);
    test::PjlNetworkPrinter keeps(PjlBehaviour::KeepsOwnValue);
    test::PjlNetworkPrinter silent(PjlBehaviour::Silent);
    const auto pane = defaults_menu_pressing_f({saves.uri(), keeps.uri(), silent.uri()}, "1");
    ASSERT_TRUE(pane);
    EXPECT_TRUE(prompt_says(*pane, "Saved on 1 of 3 printers"));
    EXPECT_EQ(saves.defaults().at("ORIENTATION"), "LANDSCAPE");
    EXPECT_EQ(keeps.defaults().at("ORIENTATION"), "PORTRAIT");
    pane->send_keys({"Escape"});
    EXPECT_EQ(pane->wait_for_exit(), 0);
    EXPECT_EQ(pane->modes_after(), pane->modes_before());
    EXPECT_EQ(lines_on_leaving(*pane, silent.uri()),
              (std::vector<std::string>{saves.uri() + ": Printer default saved",
                                        keeps.uri() + ": Printer kept PORTRAIT",
                                        silent.uri() + ": Printer default sent"}));
}

// Three network printers that never answer: each key's job goes to all of
// them and their answers are awaited together, every connection open at
// the same moment, so the key takes one network limit, not three.
class SilentFleetDefaults : public ::testing::Test {
protected:
    std::unique_ptr<test::TmuxSession> press_f(const std::string& limit)
    {
        std::vector<std::string> destinations;
        for (const auto& printer : printers_)
            destinations.push_back(printer->uri());
        return defaults_menu_pressing_f(destinations, limit);
    }

    std::vector<std::unique_ptr<test::PjlNetworkPrinter>> printers_ = [] {
        std::vector<std::unique_ptr<test::PjlNetworkPrinter>> printers;
        for (int count = 0; count < 3; ++count) {
            printers.push_back(std::make_unique<test::PjlNetworkPrinter>(PjlBehaviour::Silent));
            // So that each connection's end is seen as the program closes it.
            printers.back()->nudge_after_data(100ms);
        }
        return printers;
    }();
};

TEST_F(SilentFleetDefaults, EveryPrinterHasTheJobsConnectionOpenAtTheSameTime)
{
    const auto pane = press_f("1");
    ASSERT_TRUE(pane);
    EXPECT_TRUE(prompt_says(*pane, "Saved on 0 of 3 printers"));
    std::vector<test::ConnectionSpan> spans;
    for (const auto& printer : printers_) {
        const std::vector<test::ConnectionSpan> connections = printer->connections(1, 5s);
        ASSERT_EQ(connections.size(), 1u);
        spans.push_back(connections[0]);
    }
    EXPECT_TRUE(test::all_open_at_once(spans));
    pane->send_keys({"Escape"});
    EXPECT_EQ(pane->wait_for_exit(), 0);
    EXPECT_EQ(pane->modes_after(), pane->modes_before());
    std::vector<std::string> expected;
    for (const auto& printer : printers_)
        expected.push_back(printer->uri() + ": Printer default sent");
    EXPECT_EQ(lines_on_leaving(*pane, printers_[2]->uri()), expected);
}

TEST_F(SilentFleetDefaults, SigtermWhileTheAnswersAreAwaitedEndsTheProgramAtOnce)
{
    // A limit far longer than the test waits.
    const auto pane = press_f("60");
    ASSERT_TRUE(pane);
    ASSERT_TRUE(prompt_says(*pane, "Waiting for the printer's answer"));
    for (const auto& printer : printers_)
        ASSERT_EQ(printer->wait_for_jobs(1, 5s), 1);
    const auto pid = pane->program_pid();
    ASSERT_TRUE(pid);
    ASSERT_EQ(::kill(*pid, SIGTERM), 0);
    EXPECT_EQ(pane->wait_for_exit(), 128 + SIGTERM);
    EXPECT_EQ(pane->modes_after(), pane->modes_before());
    for (const auto& printer : printers_)
        EXPECT_EQ(printer->connections(1, 5s).size(), 1u);
}

// Printers that are switched off (their connects wait, as for a host that
// is down) among one that answers: every connection is attempted at the
// same moment, so the key costs one connect limit between them, not one
// each, and the printer among them still saves the value.
class SwitchedOffFleetDefaults : public ::testing::Test {
protected:
    std::unique_ptr<test::TmuxSession> press_f(const std::string& limit)
    {
        return defaults_menu_pressing_f({off_[0].uri(), off_[1].uri(), answers_.uri(), off_[2].uri()}, limit);
    }
    // Waits, at most `limit`, for a moment at which every switched-off
    // printer has a connect waiting.
    bool all_waited_for_at_once(std::chrono::milliseconds limit)
    {
        const auto give_up = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < give_up) {
            if (std::all_of(off_.begin(), off_.end(), [](const auto& port) { return port.has_a_waiting_connect(); }))
                return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }

    std::array<test::FullBacklogPort, 3> off_;
    test::PjlNetworkPrinter answers_{PjlBehaviour::Answers};
};

TEST_F(SwitchedOffFleetDefaults, EveryConnectionIsAttemptedAtOnceAndEachSaysWhatBecameOfIt)
{
    const auto pane = press_f("3");
    ASSERT_TRUE(pane);
    // Made in turn, the connects could never all be waiting together.
    EXPECT_TRUE(all_waited_for_at_once(3s));
    EXPECT_TRUE(prompt_says(*pane, "Saved on 1 of 4 printers"));
    EXPECT_EQ(answers_.defaults().at("ORIENTATION"), "LANDSCAPE");
    pane->send_keys({"Escape"});
    EXPECT_EQ(pane->wait_for_exit(), 0);
    EXPECT_EQ(pane->modes_after(), pane->modes_before());
    const std::string timeout = kTimeout.substr(0, kTimeout.size() - 1);
    EXPECT_EQ(lines_on_leaving(*pane, off_[2].uri()),
              (std::vector<std::string>{off_[0].uri() + ": " + timeout, off_[1].uri() + ": " + timeout,
                                        answers_.uri() + ": Printer default saved", off_[2].uri() + ": " + timeout}));
}

TEST_F(SwitchedOffFleetDefaults, SigtermWhileConnectingEndsTheProgramAtOnce)
{
    // A limit far longer than the test waits.
    const auto pane = press_f("60");
    ASSERT_TRUE(pane);
    ASSERT_TRUE(all_waited_for_at_once(10s));
    const auto pid = pane->program_pid();
    ASSERT_TRUE(pid);
    ASSERT_EQ(::kill(*pid, SIGTERM), 0);
    EXPECT_EQ(pane->wait_for_exit(), 128 + SIGTERM);
    EXPECT_EQ(pane->modes_after(), pane->modes_before());
}

// --defaults cups:* sets every queue of the spooler, each in its own
// line on leaving; a spooler that cannot list its queues, or lists none,
// ends the run before the terminal is touched, said on the standard error.
class EveryQueueDefaults : public ::testing::Test {
protected:
    void SetUp() override
    {
        try {
            scheduler_ = std::make_unique<test::CupsScheduler>();
        } catch (const std::exception& error) {
            FAIL() << "the CUPS scheduler for the test could not be set up: " << error.what();
        }
    }

    test::TcpListener printer_;
    std::unique_ptr<test::CupsScheduler> scheduler_;
};

TEST_F(EveryQueueDefaults, EveryQueueIsSentTheJobAndSaysWhatBecameOfIt)
{
    const std::string device = "socket://127.0.0.1:" + std::to_string(printer_.port());
    for (const char* queue : {"mono", "office", "shelf"})
        scheduler_->add_raw_queue(queue, device);
    scheduler_->run_tool("cupsdisable", {"-r", "toner low", "office"});
    const auto pane = defaults_menu_pressing_f({"CUPS:*"}, "5", scheduler_->client_environment());
    ASSERT_TRUE(pane);
    EXPECT_TRUE(prompt_says(*pane, "Saved on 0 of 3 printers"));
    pane->send_keys({"Escape"});
    EXPECT_EQ(pane->wait_for_exit(), 0);
    EXPECT_EQ(pane->modes_after(), pane->modes_before());
    EXPECT_EQ(lines_on_leaving(*pane, "cups:shelf"),
              (std::vector<std::string>{"cups:mono: Printer default sent",
                                        "cups:office: " + kTimeout.substr(0, kTimeout.size() - 1),
                                        "cups:shelf: Printer default sent"}));
    // Both open queues passed the job on to their printer.
    const std::vector<std::string> jobs = printer_.ended_connections(2, 10s);
    ASSERT_EQ(jobs.size(), 2u);
    for (const std::string& job : jobs)
        EXPECT_NE(job.find("@PJL DEFAULT ORIENTATION=LANDSCAPE"), std::string::npos) << visible(job);
}

TEST_F(EveryQueueDefaults, ASpoolerWithNoQueueOrNoneAnsweringEndsTheRunBeforeTheMenu)
{
    test::ProcessRun run;
    run.arguments = {"--defaults", "cups:*"};
    run.environment = scheduler_->client_environment();
    const test::ProcessResult none = test::run_quorvantelle(run);
    EXPECT_EQ(none.exit_status, 68);
    EXPECT_EQ(none.standard_output, "");
    EXPECT_EQ(none.standard_error, kUnavailable);

    const test::RefusingPort refusing;
    run.environment = {{"CUPS_SERVER", "127.0.0.1:" + std::to_string(refusing.port())},
                       {"QUORVANTELLE_NET_TIMEOUT", "2"}};
    const test::ProcessResult unreachable = test::run_quorvantelle(run);
    EXPECT_EQ(unreachable.exit_status, 68);
    EXPECT_EQ(unreachable.standard_output, "");
    EXPECT_TRUE(unreachable.standard_error.starts_with(kUnavailable)) << unreachable.standard_error;
}

}  // namespace
}  // namespace qv
