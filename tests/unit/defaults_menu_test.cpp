// quorvantelle --defaults on scripted keys: each key with a printer default
// sends one PJL job that the tests' own printer keeps, and the prompt row
// says what the printer answered.

#include "main/defaults_menu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "main/fleet_defaults.h"
#include "main/menu_loop.h"
#include "process/listening_threads.h"
#include "screen/menu_screen.h"
#include "support/expected_commands.h"
#include "support/pjl_printer.h"
#include "support/scripted_console.h"

namespace qv {
namespace {

using test::PjlBehaviour;
using test::visible;

// Every defaults job goes to one printer model, which keeps its defaults
// from job to job; a port that cannot read hears nothing.
class ModelPrinterPorts final : public AnsweringPortOpener {
public:
    explicit ModelPrinterPorts(PjlBehaviour behaviour) : printer(behaviour) {}

    bool answers_over_ipp(PortName) override { return false; }
    bool listens_alongside(PortName) override { return alongside; }
    QueueStatus ipp_status(PortName) override { return {}; }
    std::unique_ptr<AnsweringPort> open_answering(PortName port) override
    {
        if (on_open)
            on_open();
        note("open");
        opened.push_back(port);
        if (open_fails)
            port_failed(*open_fails);
        return std::make_unique<Port>(*this);
    }

    test::PjlPrinterModel printer;
    bool cannot_read = false;
    bool alongside = false;  // a network printer, heard with the others
    std::optional<ErrorCode> open_fails;
    std::optional<ErrorCode> send_fails;
    std::optional<ErrorCode> listen_fails;
    std::function<void()> on_open;  // looks at the screen as the job goes out
    std::vector<PortName> opened;
    std::vector<std::string> jobs;
    // "NAME open", "NAME send", "NAME listen" and "NAME close" as the port
    // is used, where a log is given.
    std::string name;
    std::vector<std::string>* log = nullptr;
    void note(std::string_view what)
    {
        if (log)
            log->push_back(name + " " + std::string(what));
    }

private:
    struct Port final : AnsweringPort {
        explicit Port(ModelPrinterPorts& owner) : owner(owner) {}
        void send(std::string_view job) override
        {
            owner.jobs.emplace_back(job);
            owner.note("send");
            if (owner.send_fails)
                port_failed(*owner.send_fails);
            said = owner.printer.take(job);
        }
        ListenEnd listen(const AnswerFeed& feed) override
        {
            owner.note("listen");
            if (owner.listen_fails)
                port_failed(*owner.listen_fails);
            if (owner.cannot_read)
                return ListenEnd::CannotRead;
            return !said.empty() && feed(said) ? ListenEnd::Complete : ListenEnd::Silent;
        }
        void close() noexcept override { owner.note("close"); }
        ModelPrinterPorts& owner;
        std::string said;
    };
};

const std::string kToken = "QV7-7";

struct DefaultsProgram {
    explicit DefaultsProgram(PjlBehaviour behaviour = PjlBehaviour::Answers) : answering(behaviour) {}

    int run(std::string_view command_line = "") { return run_program(console, ports, output, command_line, &defaults); }
    // The prompt row from column 3 to the box's inner edge.
    std::string prompt_row() const { return console.model().row_text(23).substr(2, kPromptRoom); }
    static std::string shown(std::string_view message)
    {
        return std::string(message) + std::string(kPromptRoom - message.size(), ' ');
    }

    NullDisplay display;
    test::ScriptedKeys keys;
    Console console{display, keys};
    test::RecordingPorts ports;
    test::RecordedOutput output;
    ModelPrinterPorts answering;
    PrinterDefaults defaults{answering, [] { return kToken; }};
};

struct KeyDefault {
    const char* keys;
    std::vector<PjlSetting> settings;
};

void PrintTo(const KeyDefault& c, std::ostream* out) { *out << visible(c.keys); }

const std::vector<KeyDefault> kMappedKeys{
    {"e", {{"ORIENTATION", "PORTRAIT"}}},
    {"F", {{"ORIENTATION", "LANDSCAPE"}}},
    {"G", {{"DUPLEX", "OFF"}}},
    {"Hl", {{"DUPLEX", "ON"}, {"BINDING", "LONGEDGE"}}},
    {"HS", {{"DUPLEX", "ON"}, {"BINDING", "SHORTEDGE"}}},
    {"O", {{"PAPER", "LETTER"}}},
    {"p", {{"PAPER", "LEGAL"}}},
    {"Q", {{"PAPER", "COM10"}}},
    {"R1\r", {{"COPIES", "1"}}},
    {"R999\r", {{"COPIES", "999"}}},
};

class MappedKey : public ::testing::TestWithParam<KeyDefault> {};

TEST_P(MappedKey, SendsOneDefaultsJobThatThePrinterKeepsAndSaysSaved)
{
    DefaultsProgram program;
    program.keys.type(GetParam().keys);
    program.run("2");
    ASSERT_EQ(program.answering.jobs.size(), 1u);
    EXPECT_EQ(visible(program.answering.jobs[0]), visible(defaults_job(GetParam().settings, kToken)));
    EXPECT_EQ(program.answering.opened, std::vector<PortName>{PortName::Com2});
    for (const PjlSetting& setting : GetParam().settings)
        EXPECT_EQ(program.answering.printer.defaults().at(setting.variable), setting.value);
    EXPECT_EQ(program.prompt_row(), DefaultsProgram::shown("Printer default saved"));
    EXPECT_TRUE(program.ports.openings.empty());  // no PCL command at all
}

INSTANTIATE_TEST_SUITE_P(Keys, MappedKey, ::testing::ValuesIn(kMappedKeys));

TEST(DefaultsMenu, HintStandsUntilTheFirstKeyAndEachMessageUntilTheNext)
{
    DefaultsProgram program;
    program.run();
    EXPECT_EQ(program.prompt_row(), DefaultsProgram::shown(kDefaultsHint));

    DefaultsProgram next;
    next.keys.type("R1000\rZ");
    next.keys.pause();
    next.run();
    EXPECT_EQ(next.prompt_row(), std::string(kPromptRoom, ' '));
    EXPECT_TRUE(next.answering.jobs.empty());
}

struct MessageCase {
    const char* name;
    PjlBehaviour behaviour;
    bool cannot_read;
    std::string keys;
    std::string message;
    std::size_t jobs;
};

void PrintTo(const MessageCase& c, std::ostream* out) { *out << c.name; }

const std::vector<MessageCase> kMessages{
    {"PrinterKeepsItsOwnValue", PjlBehaviour::KeepsOwnValue, false, "F", "Printer kept PORTRAIT", 1},
    {"PrinterKeepsItsOwnBinding", PjlBehaviour::KeepsOwnValue, false, "HS", "Printer kept OFF", 1},
    {"PrinterHasNoSuchDefault", PjlBehaviour::Unknown, false, "P", "Printer has no such default", 1},
    {"PortCannotRead", PjlBehaviour::Answers, true, "Q", "Printer default sent", 1},
    {"PrinterNeverAnswers", PjlBehaviour::Silent, false, "O", "Printer default sent", 1},
    {"CopiesAbove999", PjlBehaviour::Answers, false, "R1000\r", "No printer default for this value", 0},
    {"CopiesRefused", PjlBehaviour::Answers, false, "R0\r", "", 0},
    {"NeitherEdge", PjlBehaviour::Answers, false, "HX", "", 0},
    {"MarginKey", PjlBehaviour::Answers, false, "I", "No printer default for this key", 0},
    {"ResetKey", PjlBehaviour::Answers, false, "a", "No printer default for this key", 0},
    {"TypefaceKey", PjlBehaviour::Answers, false, "5", "No printer default for this key", 0},
    {"NotAMenuKey", PjlBehaviour::Answers, false, "Z", "", 0},
};

class DefaultsMessage : public ::testing::TestWithParam<MessageCase> {};

TEST_P(DefaultsMessage, PromptRowSaysWhatThePrinterAnswered)
{
    DefaultsProgram program(GetParam().behaviour);
    program.answering.cannot_read = GetParam().cannot_read;
    program.keys.type(GetParam().keys);
    program.run();
    EXPECT_EQ(program.prompt_row(), DefaultsProgram::shown(GetParam().message));
    EXPECT_EQ(program.answering.jobs.size(), GetParam().jobs);
    // A key without a printer default asks nothing: the keys are all used.
    EXPECT_EQ(program.keys.remaining(), 0u);
    EXPECT_TRUE(program.ports.openings.empty());
}

INSTANTIATE_TEST_SUITE_P(Printers, DefaultsMessage, ::testing::ValuesIn(kMessages),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DefaultsMenu, F1PrintsTheTestLineAsAJobOfItsOwnAndEscEnds)
{
    DefaultsProgram program;
    program.keys.type("F;\x1B");
    EXPECT_EQ(program.run(), 0);
    ASSERT_EQ(program.answering.jobs.size(), 1u);
    ASSERT_EQ(program.ports.openings.size(), 1u);
    EXPECT_EQ(program.ports.openings[0].bytes, "Please support the Shareware concept!\r\n\f\r\n");
    EXPECT_EQ(program.console.model().row_text(1), std::string(80, ' '));  // cleared at Esc
}

TEST(DefaultsMenu, PromptRowSaysItWaitsWhileTheAnswersAreAwaitedOverTheQuestion)
{
    DefaultsProgram program;
    std::vector<std::string> rows_seen;
    program.answering.on_open = [&] { rows_seen.push_back(program.prompt_row()); };
    program.keys.type("HSR12\r");
    program.run();
    const std::vector<std::string> waiting(2, DefaultsProgram::shown(kAwaitingAnswers));
    EXPECT_EQ(rows_seen, waiting);
    EXPECT_EQ(program.prompt_row(), DefaultsProgram::shown("Printer default saved"));
}

TEST(DefaultsMenu, FailureToSendIsTheUsualReport)
{
    DefaultsProgram program;
    program.answering.open_fails = ErrorCode::DeviceUnavailable;
    program.keys.type("FE");
    EXPECT_EQ(program.run(), 68);
    // The report alone says what happened: no wait stays on the screen.
    EXPECT_EQ(program.prompt_row(), std::string(kPromptRoom, ' '));
    EXPECT_EQ(visible(program.output.text), visible("\r\nDevice unavailable in module QUORVANT at address 1000:02B6\r\n"));
    EXPECT_EQ(program.answering.opened.size(), 1u);  // nothing after the failure
    EXPECT_TRUE(program.answering.jobs.empty());
}

TEST(DefaultsMenu, PrinterTextInTheMessageIsEscapedAndFitsTheRow)
{
    PjlAnswerReader answers(kToken);
    answers.feed("@PJL ECHO " + kToken + "\r\n\f@PJL DINQUIRE PAPER\r\n\x1B[2JA4-EXTRA-LONG-NAME-OF-PAPER\r\n\f");
    const std::vector<PjlSetting> paper{{"PAPER", "LEGAL"}};
    const std::string message = defaults_message(answers, paper, true);
    EXPECT_EQ(message, "Printer kept \\x1B[2JA4-EXTRA-LO...");
    EXPECT_EQ(message.size(), kPromptRoom);
    EXPECT_EQ(defaults_message(answers, paper, false), "Printer default sent");

    // The case a printer answers in does not matter; a value not read back
    // at all is not confirmed.
    PjlAnswerReader lower(kToken);
    lower.feed("@PJL ECHO " + kToken + "\r\n\f@PJL DINQUIRE DUPLEX\r\non\r\n\f");
    EXPECT_EQ(defaults_message(lower, std::vector<PjlSetting>{{"DUPLEX", "ON"}}, true), "Printer default saved");
    EXPECT_EQ(defaults_message(lower, std::vector<PjlSetting>{{"DUPLEX", "ON"}, {"BINDING", "LONGEDGE"}}, true),
              "Printer default sent");
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// The keys of --defaults for several printers, each reached through a port
// model of its own, pressed on LPT1: on a console whose keys are never read.
struct Fleet {
    struct Printer {
        const char* destination;
        PortName port;
        ModelPrinterPorts& ports;
    };

    explicit Fleet(std::initializer_list<Printer> printers) : keys(defaults_printers(printers), together) {}

    std::string press(std::string_view key) { return keys.press(console, PortName::Lpt1, key); }

    static std::vector<DefaultsPrinter> defaults_printers(std::initializer_list<Printer> printers)
    {
        std::vector<DefaultsPrinter> all;
        for (const Printer& printer : printers)
            all.push_back({printer.destination, printer.port, {printer.ports, [] { return kToken; }}});
        return all;
    }

    ListeningThreads together{1};
    FleetDefaultsKeys keys;
    NullDisplay display;
    test::ScriptedKeys typed;
    Console console{display, typed};
};

// --defaults for several printers: each key's job to every one of them.
TEST(FleetDefaults, EveryPrinterGetsTheJobAndThePromptCountsThoseThatSavedIt)
{
    ModelPrinterPorts saves(PjlBehaviour::Answers);
    ModelPrinterPorts keeps(PjlBehaviour::KeepsOwnValue);
    ModelPrinterPorts unknown(PjlBehaviour::Unknown);
    ModelPrinterPorts missing(PjlBehaviour::Answers);
    missing.open_fails = ErrorCode::DeviceUnavailable;
    Fleet fleet{{"socket://saves", PortName::Lpt1, saves},
                {"COM2:", PortName::Com2, keeps},
                {"cups:unknown", PortName::Lpt1, unknown},
                {"ipp://user:pw@missing/ipp", PortName::Lpt1, missing},
                {"socket://untouched", PortName::Lpt1, saves}};
    EXPECT_EQ(fleet.keys.hint(), kDefaultsHint);
    EXPECT_EQ(fleet.keys.leaving_lines().substr(0, 32), "socket://saves: no default sent\n");

    EXPECT_EQ(fleet.press("F"), "Saved on 2 of 5 printers");
    EXPECT_EQ(saves.printer.defaults().at("ORIENTATION"), "LANDSCAPE");
    EXPECT_EQ(saves.jobs.size(), 2u);  // the first and the last printer
    EXPECT_EQ(keeps.opened, std::vector<PortName>{PortName::Com2});
    EXPECT_EQ(keeps.jobs.size(), 1u);
    EXPECT_EQ(unknown.jobs.size(), 1u);
    EXPECT_EQ(fleet.press("A"), "No printer default for this key");
    EXPECT_EQ(fleet.keys.leaving_lines(),
              "socket://saves: Printer default saved\n"
              "COM2:: Printer kept PORTRAIT\n"
              "cups:unknown: Printer has no such default\n"
              "ipp://missing/ipp: Device unavailable in module QUORVANT at address 1000:02B6\n"
              "socket://untouched: Printer default saved\n");
}

// Network printers: every connection is made first, then every job goes
// out, in turn, and only then are their answers awaited, together; a
// printer device is asked whole, alone. A printer whose opening, job or
// answers fail says so in its own line.
TEST(FleetDefaults, NetworkPrintersAreAllOpenedThenSentTheirJobsBeforeAnyAnswerIsAwaited)
{
    std::vector<std::string> log;
    ModelPrinterPorts first(PjlBehaviour::Answers);
    ModelPrinterPorts device(PjlBehaviour::Answers);
    ModelPrinterPorts keeps(PjlBehaviour::KeepsOwnValue);
    ModelPrinterPorts unreachable(PjlBehaviour::Answers);
    ModelPrinterPorts refuses(PjlBehaviour::Answers);
    ModelPrinterPorts breaks(PjlBehaviour::Answers);
    for (auto [ports, name] : {std::pair{&first, "first"}, {&device, "device"}, {&keeps, "keeps"},
                               {&unreachable, "unreachable"}, {&refuses, "refuses"}, {&breaks, "breaks"}}) {
        ports->name = name;
        ports->log = &log;
        ports->alongside = ports != &device;
    }
    unreachable.open_fails = ErrorCode::DeviceTimeout;
    refuses.send_fails = ErrorCode::DeviceTimeout;
    breaks.listen_fails = ErrorCode::DeviceTimeout;
    Fleet fleet{{"socket://first", PortName::Lpt1, first},
                {"/dev/usb/lp0", PortName::Lpt1, device},
                {"socket://keeps", PortName::Lpt1, keeps},
                {"socket://unreachable", PortName::Lpt1, unreachable},
                {"socket://refuses", PortName::Lpt1, refuses},
                {"socket://breaks", PortName::Lpt1, breaks}};
    EXPECT_EQ(fleet.press("F"), "Saved on 2 of 6 printers");

    ASSERT_GE(log.size(), 15u);
    EXPECT_EQ(std::vector(log.begin(), log.begin() + 4),
              (std::vector<std::string>{"device open", "device send", "device listen", "device close"}));
    EXPECT_EQ(std::vector(log.begin() + 4, log.begin() + 15),
              (std::vector<std::string>{"first open", "keeps open", "unreachable open", "refuses open", "breaks open",
                                        "first send", "keeps send", "refuses send", "refuses close", "breaks send",
                                        "first listen"}));
    for (const char* name : {"first", "keeps", "refuses", "breaks"})
        EXPECT_EQ(std::count(log.begin(), log.end(), std::string(name) + " close"), 1) << name;
    EXPECT_EQ(std::count(log.begin(), log.end(), "unreachable send"), 0);
    EXPECT_EQ(first.printer.defaults().at("ORIENTATION"), "LANDSCAPE");
    EXPECT_EQ(fleet.keys.leaving_lines(),
              "socket://first: Printer default saved\n"
              "/dev/usb/lp0: Printer default saved\n"
              "socket://keeps: Printer kept PORTRAIT\n"
              "socket://unreachable: Device timeout in module QUORVANT at address 1000:02B6\n"
              "socket://refuses: Device timeout in module QUORVANT at address 1000:02B6\n"
              "socket://breaks: Device timeout in module QUORVANT at address 1000:02B6\n");
}

TEST(FleetDefaults, SavedOnEveryPrinterSaysSoAndTheCountFitsThePrompt)
{
    EXPECT_EQ(fleet_defaults_message(3, 3), "Printer default saved");
    EXPECT_EQ(fleet_defaults_message(0, 3), "Saved on 0 of 3 printers");
    EXPECT_LE(fleet_defaults_message(999, 1000).size(), kPromptRoom);
}

}  // namespace
}  // namespace qv
