// Many printers in one run: which arguments are destinations, how they are
// asked (in order, several network ones at once, devices one at a time),
// and the text and JSON said of them.

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/fatal_error.h"
#include "main/destination_arguments.h"
#include "main/fleet_status.h"
#include "main/status_json.h"
#include "port/printer_supplies.h"

namespace qv {
namespace {

using nlohmann::json;

struct ArgumentsCase {
    std::vector<const char*> argv;
    std::vector<std::string> destinations;
    bool json;
    std::string options;
};

TEST(DestinationArguments, AreTheAddressesAndPortsAfterTheMode)
{
    const std::vector<ArgumentsCase> cases{
        {{"quorvantelle", "--status"}, {}, false, "--STATUS"},
        {{"quorvantelle", "--status", "2"}, {}, false, "--STATUS 2"},
        {{"quorvantelle", "--status", "socket://10.0.0.3", "cups:Mono", "/dev/usb/lp1", "lpt1:", "COM4:", "--json"},
         {"socket://10.0.0.3", "cups:Mono", "/dev/usb/lp1", "lpt1:", "COM4:"},
         true,
         "--STATUS"},
        {{"quorvantelle", "M", "--defaults", "ipps://printer.example/ipp/print", "IPP://x/y", "cups:", "cups:*"},
         {"ipps://printer.example/ipp/print", "IPP://x/y", "cups:", "cups:*"},
         false,
         "M --DEFAULTS"},
        // Option characters written as switches stay options.
        {{"quorvantelle", "--status", "/M", "/2", "/dev/lp1"}, {"/dev/lp1"}, false, "--STATUS /M /2"},
        // Before the mode an address is no destination; LPT2: is no port.
        {{"quorvantelle", "cups:q", "--status", "LPT2:", "printer.example"}, {}, false,
         "CUPS:Q --STATUS LPT2: PRINTER.EXAMPLE"},
    };
    for (const ArgumentsCase& c : cases) {
        const int argc = static_cast<int>(c.argv.size());
        const DestinationRequest request = destination_request(argc, c.argv.data());
        EXPECT_EQ(request.destinations, c.destinations) << c.options;
        EXPECT_EQ(request.json, c.json) << c.options;
        EXPECT_EQ(options_text(argc, c.argv.data()), c.options);
    }
}

// cups:*, its scheme in either case, stands for every queue, in the
// spooler's order and in its own place among the others; the spooler is
// asked only where it is named, and its failure goes on.
TEST(DestinationArguments, EveryQueueIsEachOfTheSpoolersQueuesInItsPlace)
{
    for (const char* every : {"cups:*", "CUPS:*", "Cups:*"})
        EXPECT_TRUE(is_every_queue(every)) << every;
    for (const char* other : {"cups:", "cups:**", "cups:q*", "cups:*q", "socket://*"})
        EXPECT_FALSE(is_every_queue(other)) << other;

    int asked = 0;
    const auto every_queue = [&asked] {
        ++asked;
        return std::vector<std::string>{"Mono", "Floor"};
    };
    EXPECT_EQ(with_every_queue({"socket://a", "CUPS:*", "/dev/lp0"}, every_queue),
              (std::vector<std::string>{"socket://a", "cups:Mono", "cups:Floor", "/dev/lp0"}));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(with_every_queue({"cups:Mono", "socket://a"}, every_queue),
              (std::vector<std::string>{"cups:Mono", "socket://a"}));
    EXPECT_EQ(asked, 1);
    EXPECT_THROW(with_every_queue({"cups:*"}, []() -> std::vector<std::string> {
                     port_failed(ErrorCode::DeviceTimeout);
                 }),
                 FatalError);
    try {
        with_every_queue({"socket://a", "cups:*"}, [] { return std::vector<std::string>{}; });
        ADD_FAILURE() << "a spooler with no queue set nothing";
    } catch (const FatalError& error) {
        EXPECT_EQ(error.code(), ErrorCode::DeviceUnavailable);
    }
}

TEST(DestinationArguments, AreShownWithoutPasswordsOrControls)
{
    const std::vector<std::pair<std::string, std::string>> cases{
        {"ipps://admin:s3cret@printer.example:631/ipp/print", "ipps://printer.example:631/ipp/print"},
        {"ipp://user@host/printers/a@b", "ipp://host/printers/a@b"},
        {"ipp://a@b:c@host/x", "ipp://host/x"},
        {"socket://10.0.0.3:9100", "socket://10.0.0.3:9100"},
        {"cups:Office@2", "cups:Office@2"},
        {"/dev/usb/lp\x1B[2J", "/dev/usb/lp\\x1B[2J"},
    };
    for (const auto& [given, shown] : cases)
        EXPECT_EQ(shown_destination(given), shown);
    EXPECT_TRUE(asked_over_the_network("Socket://x"));
    EXPECT_TRUE(asked_over_the_network("cups:q"));
    EXPECT_FALSE(asked_over_the_network("/dev/usb/lp0"));
    EXPECT_FALSE(asked_over_the_network("COM1:"));
}

// Answers a destination when the test says so, and keeps count of how
// many of each kind are asked at the same moment.
class ScriptedAsker final : public DestinationAsker {
public:
    std::map<std::string, DestinationAnswer> answers;
    std::vector<QueueStatus> queues;
    bool spooler_fails = false;
    std::size_t most_network_at_once = 0;
    std::size_t most_local_at_once = 0;
    std::size_t most_at_once = 0;

    void start(std::size_t index, const std::string& destination) override
    {
        running_.push_back({index, destination});
        std::size_t network = 0;
        for (const auto& [at, name] : running_)
            network += asked_over_the_network(name) ? 1 : 0;
        most_network_at_once = std::max(most_network_at_once, network);
        most_local_at_once = std::max(most_local_at_once, running_.size() - network);
        most_at_once = std::max(most_at_once, running_.size());
    }

    // The latest started ends first: the answers come out of order.
    std::pair<std::size_t, DestinationAnswer> next_answered() override
    {
        EXPECT_FALSE(running_.empty());
        const auto [index, destination] = running_.back();
        running_.pop_back();
        return {index, answers.at(destination)};
    }

    std::vector<QueueStatus> every_queue() override
    {
        if (spooler_fails)
            port_failed(ErrorCode::DeviceUnavailable);
        return queues;
    }

private:
    std::vector<std::pair<std::size_t, std::string>> running_;
};

const DestinationAnswer kReport{"Printer: A\n", "", 0};

TEST(AskEveryDestination, KeepsTheOrderGivenAndBoundsWhatIsAskedAtOnce)
{
    ScriptedAsker asker;
    std::vector<std::string> destinations;
    for (int i = 0; i < 10; ++i) {
        destinations.push_back("socket://printer-" + std::to_string(i));
        asker.answers[destinations.back()] = {"Printer: " + std::to_string(i) + "\n", "", 0};
    }
    for (const char* local : {"/dev/usb/lp0", "COM1:", "LPT1:"}) {
        destinations.insert(destinations.begin() + 3, local);
        asker.answers[local] = {std::string("Printer: ") + local + "\n", "", 0};
    }
    const std::vector<DestinationStatus> statuses = ask_every_destination(destinations, asker, 4);
    ASSERT_EQ(statuses.size(), destinations.size());
    for (std::size_t i = 0; i < destinations.size(); ++i) {
        EXPECT_EQ(statuses[i].destination, destinations[i]);
        EXPECT_EQ(statuses[i].answer, asker.answers.at(destinations[i]));
    }
    EXPECT_EQ(asker.most_local_at_once, 1u);  // devices one after the other
    EXPECT_EQ(asker.most_at_once, 4u);        // never more than the bound, and the bound used
    EXPECT_GE(asker.most_network_at_once, 3u);
    EXPECT_EQ(destinations_exit_status(statuses), 0);
}

TEST(AskEveryDestination, EveryQueueIsOneRequestAndItsFailureOneEntry)
{
    ScriptedAsker asker;
    asker.answers["socket://a"] = kReport;
    QueueStatus mono;
    mono.queue = "Mono";
    mono.state = 3;
    QueueStatus office;
    office.queue = "Office";
    office.state = 5;
    asker.queues = {mono, office};
    const std::vector<DestinationStatus> statuses = ask_every_destination({"CUPS:*", "socket://a"}, asker);
    ASSERT_EQ(statuses.size(), 3u);
    EXPECT_EQ(statuses[0].destination, "cups:Mono");
    EXPECT_TRUE(statuses[0].answer.report.starts_with("Queue: Mono\n")) << statuses[0].answer.report;
    EXPECT_EQ(statuses[1].destination, "cups:Office");
    EXPECT_NE(statuses[1].answer.report.find("Status: stopped\n"), std::string::npos);
    EXPECT_EQ(statuses[2].destination, "socket://a");

    asker.spooler_fails = true;
    const std::vector<DestinationStatus> failed = ask_every_destination({"socket://a", "cups:*"}, asker);
    ASSERT_EQ(failed.size(), 2u);
    EXPECT_EQ(failed[1].destination, "cups:*");
    EXPECT_EQ(failed[1].answer.exit_status, 68);
    EXPECT_NE(failed[1].answer.failure.find("Device unavailable in module QUORVANT"), std::string::npos);
}

TEST(DestinationsText, IsOneBlockEachAndTheFirstFailureGivesTheStatus)
{
    const std::vector<DestinationStatus> statuses{
        {"socket://user:pw@a", {"Printer: A\nPages: 3\n", "", 0}},
        {"cups:gone", {"", "\r\nDevice unavailable in module QUORVANT at address 1000:02B6\r\n", 68}},
        {"/dev/lp0", {"", "advice\nDevice timeout in module QUORVANT at address 1000:02B6\n", 24}},
    };
    EXPECT_EQ(destinations_text(statuses),
              "Destination: socket://a\nPrinter: A\nPages: 3\n"
              "\nDestination: cups:gone\nDevice unavailable in module QUORVANT at address 1000:02B6\n"
              "\nDestination: /dev/lp0\nadvice\nDevice timeout in module QUORVANT at address 1000:02B6\n");
    EXPECT_EQ(destinations_exit_status(statuses), 68);
    EXPECT_EQ(destinations_exit_status({statuses[0], statuses[2], statuses[1]}), 24);
}

TEST(StatusJson, GivesEveryFieldUnderItsName)
{
    const DestinationStatus printer{
        "ipp://user:pw@printer.example/ipp/print",
        {"Printer: Laser\\x1B[2J\\x9B 4\nStatus: 00 READY (code 10001, online)\nPages: 1234\n"
         "Defaults: ORIENTATION=PORTRAIT, PAPER=A4, COPIES=1, DUPLEX=OFF, BINDING=LONG, ODD\\x07\n"
         "Maker: Example Printers\nModel: unknown\nLanguages: PJL, PCL\n"
         "Supplies: Black Toner (Mine) (toner): 63% left\nSupplies: Waste (box) (waste toner): unknown\n",
         "", 0}};
    const json object = json::parse(status_json_line(printer));
    EXPECT_EQ(object["destination"], "ipp://printer.example/ipp/print");
    EXPECT_EQ(object["printer"], "Laser\\x1B[2J\\x9B 4");  // the escaped form, byte for byte
    EXPECT_EQ(object["status"], "00 READY (code 10001, online)");
    EXPECT_EQ(object["pages"], 1234);
    EXPECT_EQ(object["defaults"], (json{{"ORIENTATION", "PORTRAIT"},
                                        {"PAPER", "A4"},
                                        {"COPIES", "1"},
                                        {"DUPLEX", "OFF"},
                                        {"BINDING", "LONG, ODD\\x07"}}));
    EXPECT_EQ(object["maker"], "Example Printers");
    EXPECT_TRUE(object["model"].is_null());
    EXPECT_EQ(object["languages"], "PJL, PCL");
    ASSERT_EQ(object["supplies"].size(), 2u);
    EXPECT_EQ(object["supplies"][0], (json{{"name", "Black Toner (Mine)"}, {"kind", "toner"}, {"level", "63% left"}}));
    EXPECT_EQ(object["supplies"][1]["kind"], "waste toner");
    EXPECT_TRUE(object["supplies"][1]["level"].is_null());
    EXPECT_EQ(object["exit_status"], 0);
    EXPECT_FALSE(object.contains("failure"));

    const DestinationStatus queue{"cups:Office",
                                  {"Queue: Office\nStatus: stopped (toner low)\nReasons: none\n"
                                   "Accepting jobs: no\nQueued jobs: 2\n",
                                   "", 0}};
    const json queue_object = json::parse(status_json_line(queue));
    EXPECT_EQ(queue_object["queue"], "Office");
    EXPECT_EQ(queue_object["accepting_jobs"], false);
    EXPECT_EQ(queue_object["queued_jobs"], 2);
}

// Sheets: is a count of its own; past the most supplies shown, the line
// saying how many more is a count too, never a supply, while a supply
// whose own name reads so stays a supply.
TEST(StatusJson, SheetsAndTheSuppliesNotShownAreCounts)
{
    std::string report = "Pages: 1234\nSheets: 617\n";
    for (std::size_t index = 0; index < kMaxSuppliesShown; ++index)
        report += "Supplies: 3 more not shown (toner): 50% left\n";
    report += "Supplies: 3 more not shown\n";
    const json object = json::parse(status_json_line({"ipp://printer/ipp", {report, "", 0}}));
    EXPECT_EQ(object["pages"], 1234);
    EXPECT_EQ(object["sheets"], 617);
    ASSERT_EQ(object["supplies"].size(), kMaxSuppliesShown);
    EXPECT_EQ(object["supplies"].back(),
              (json{{"name", "3 more not shown"}, {"kind", "toner"}, {"level", "50% left"}}));
    EXPECT_EQ(object["supplies_not_shown"], 3);
    EXPECT_FALSE(object.contains("notes"));
}

TEST(StatusJson, AgentsLinesAndTheSourceOfTheCount)
{
    const DestinationStatus printer{
        "socket://printer",
        {"Printer: unknown\nStatus: idle (device warning, from SNMP)\nPages: 48213 (from SNMP)\n"
         "Description: Example Laser\nConditions: low toner, door open\n"
         "Supplies: Drum (drum): some remaining\n",
         "", 0}};
    const json object = json::parse(status_json_line(printer));
    EXPECT_EQ(object["status"], "idle (device warning, from SNMP)");
    EXPECT_EQ(object["pages"], 48213);
    EXPECT_EQ(object["pages_from"], "SNMP");
    EXPECT_EQ(object["description"], "Example Laser");
    EXPECT_EQ(object["conditions"], "low toner, door open");
    EXPECT_EQ(object["supplies"][0], (json{{"name", "Drum"}, {"kind", "drum"}, {"level", "some remaining"}}));
    EXPECT_FALSE(object.contains("notes"));
    EXPECT_EQ(json::parse(status_json_line({"socket://p", {"Pages: 7 (from PJL)\n", "", 0}}))["pages_from"], "PJL");
}

TEST(StatusJson, FailureHasItsReportLineAdviceAndStatus)
{
    const DestinationStatus failed{
        "LPT1:",
        {"", "\r\nDevice unavailable in module QUORVANT at address 1000:02B6\r\nLPT1: /dev/lp0: No such file\n", 68}};
    const std::string line = status_json_line(failed);
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1);
    EXPECT_TRUE(line.ends_with("}\n"));
    const json object = json::parse(line);
    EXPECT_EQ(object["failure"], "Device unavailable in module QUORVANT at address 1000:02B6");
    EXPECT_EQ(object["advice"], "LPT1: /dev/lp0: No such file");
    EXPECT_EQ(object["exit_status"], 68);
    EXPECT_FALSE(object.contains("printer"));

    // Lines of no field, such as a port that cannot read, are kept as notes.
    const json notes = json::parse(status_json_line({"LPT1:", {"LPT1: cannot read the printer's answers\n", "", 72}}));
    EXPECT_EQ(notes["notes"], json::array({"LPT1: cannot read the printer's answers"}));
    EXPECT_EQ(notes["exit_status"], 72);
}

TEST(StatusJson, IsValidWhateverBytesReachIt)
{
    // Text that escaping should have made ASCII, were it not: still JSON.
    const DestinationStatus odd{"/dev/\xFF", {"Printer: a\xC3(\x01\"\\\n", "", 0}};
    const std::string line = status_json_line(odd);
    EXPECT_TRUE(json::accept(line)) << line;
}

}  // namespace
}  // namespace qv
