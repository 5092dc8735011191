// Every way the real program can end, in a tmux pane: whatever ends it,
// the terminal is given back. The pane's shell records stty -g before and
// after; after the program the cursor shows and the terminal's own modes
// (auto-wrap, no insert, keypad or origin mode) are as a shell left them.

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/drained_pty.h"
#include "support/pane_checks.h"
#include "support/tcp_listener.h"
#include "support/tmux_session.h"

namespace qv {
namespace {

using namespace std::chrono_literals;
using test::joined;
using test::shows_text;

// The program is built as this test is: with AddressSanitizer or without.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
constexpr bool kSanitized = __has_feature(address_sanitizer);
#else
constexpr bool kSanitized = false;
#endif

enum class Printer {
    TakesEverything,  // a pseudo-terminal, read all the time
    Missing,          // a path that does not exist
    OutOfPaper,       // /dev/full
    NeverReads,       // a network printer that takes no data
    Resets,           // a network printer that breaks each connection off
};

struct WayOut {
    const char* name;
    Printer printer = Printer::TakesEverything;
    // When set, standard input is a pipe with these bytes (a printf
    // format) and the terminal is only the screen.
    std::optional<std::string> piped = {};
    std::string typed = {};              // typed as it is
    std::vector<std::string> keys = {};  // then keys by tmux name
    std::string shown = {};              // on the screen before the signal goes
    int signal = 0;                      // sent to the program from outside
    bool reports_failure = false;        // a failure report waits for a key
    int status = 0;                      // the shell's $?
    std::string shown_after = {};        // on the screen once it has ended
    bool menu_kept = false;              // the menu's top row left as it was
};

std::ostream& operator<<(std::ostream& out, const WayOut& way) { return out << way.name; }

constexpr int by_signal(int signal_number) { return 128 + signal_number; }

// Under AddressSanitizer the sanitizer's own handler comes after the
// program's for SIGSEGV and SIGBUS: it reports, then aborts.
constexpr int by_crash(int signal_number)
{
    return kSanitized && (signal_number == SIGSEGV || signal_number == SIGBUS) ? by_signal(SIGABRT)
                                                                                : by_signal(signal_number);
}

bool is_crash(int signal_number)
{
    return signal_number == SIGSEGV || signal_number == SIGBUS || signal_number == SIGABRT;
}

const WayOut kWaysOut[] = {
    {.name = "EscAtTheMenu", .keys = {"Escape"}},
    {.name = "EndOfInputAtTheMenu", .piped = "E"},
    {.name = "EndOfInputInsideAnAnswer", .piped = "I12", .status = 62,
     .shown_after = "Input past end of file in module QUORVANT at address 1000:0348"},
    // Break: "*Break*" where the cursor stood, the menu and the answer so far left as they were.
    {.name = "CtrlCInsideAnAnswer", .typed = "K12", .keys = {"C-c"}, .shown_after = "Top Margin (Line):12*Break*",
     .menu_kept = true},
    {.name = "CtrlCInsideARedirectedAnswer", .piped = "K12\\003", .shown_after = "Top Margin (Line):12*Break*",
     .menu_kept = true},
    {.name = "InterruptSignalInsideAnAnswer", .typed = "K12", .shown = "Top Margin (Line):12", .signal = SIGINT,
     .shown_after = "Top Margin (Line):12*Break*", .menu_kept = true},
    {.name = "DeviceUnavailable", .printer = Printer::Missing, .typed = "E", .reports_failure = true, .status = 68,
     .shown_after = "Device unavailable in module QUORVANT at address 1000:02B6"},
    {.name = "DeviceTimeout", .printer = Printer::NeverReads, .typed = "E", .reports_failure = true, .status = 24,
     .shown_after = "Device timeout in module QUORVANT at address 1000:02B6"},
    {.name = "DeviceIoError", .printer = Printer::Resets, .typed = "E", .reports_failure = true, .status = 57,
     .shown_after = "Device I/O error in module QUORVANT at address 1000:02B6"},
    {.name = "OutOfPaper", .printer = Printer::OutOfPaper, .typed = "E", .reports_failure = true, .status = 27,
     .shown_after = "Out of paper in module QUORVANT at address 1000:02B6"},
    {.name = "OutOfPaperWithRedirectedInput", .printer = Printer::OutOfPaper, .piped = "E", .status = 27,
     .shown_after = "Out of paper in module QUORVANT at address 1000:02B6"},
    {.name = "OverflowOfTheLineSpacing", .typed = "149151.5", .keys = {"Enter"}, .reports_failure = true,
     .status = 6, .shown_after = "Overflow in module QUORVANT at address 1000:03D2"},
    {.name = "SigtermInsideAnAnswerInserting", .typed = "I5", .keys = {"IC"}, .shown = "Left Margin (Column):5",
     .signal = SIGTERM, .status = by_signal(SIGTERM)},
    {.name = "SighupInsideAnAnswerInserting", .typed = "I5", .keys = {"IC"}, .shown = "Left Margin (Column):5",
     .signal = SIGHUP, .status = by_signal(SIGHUP)},
    {.name = "SigtermWhileAFailureIsReported", .printer = Printer::OutOfPaper, .typed = "E",
     .shown = "Hit any key to return to system", .signal = SIGTERM, .status = by_signal(SIGTERM)},
    {.name = "SigsegvAtTheMenu", .signal = SIGSEGV, .status = by_crash(SIGSEGV)},
    {.name = "SigbusAtTheMenu", .signal = SIGBUS, .status = by_crash(SIGBUS)},
    {.name = "SigabrtInsideAnAnswer", .typed = "L6", .shown = "Page Length (Lines):6", .signal = SIGABRT,
     .status = by_crash(SIGABRT)},
};

class WaysOut : public ::testing::TestWithParam<WayOut> {
protected:
    std::unique_ptr<test::TmuxSession> start(const WayOut& way)
    {
        test::PaneRun run;
        switch (way.printer) {
        case Printer::TakesEverything:
            run.environment.emplace_back("QUORVANTELLE_LPT1", printer_.slave_path());
            break;
        case Printer::Missing:
            break;  // every port the test leaves alone is a missing path
        case Printer::OutOfPaper:
            run.environment.emplace_back("QUORVANTELLE_LPT1", "/dev/full");
            break;
        case Printer::NeverReads:
        case Printer::Resets:
            network_printer_ = std::make_unique<test::TcpListener>(way.printer == Printer::Resets
                                                                       ? test::TcpListener::Behaviour::Resets
                                                                       : test::TcpListener::Behaviour::NeverReads);
            run.environment.emplace_back("QUORVANTELLE_LPT1", network_printer_->uri());
            run.environment.emplace_back("QUORVANTELLE_NET_TIMEOUT", "1");
            break;
        }
        run.sanitizer_report_expected = kSanitized && is_crash(way.signal);
        if (way.piped) {
            run.program = "/bin/sh";
            run.arguments = {"-c", "printf '" + *way.piped + "' | exec '" + QUORVANTELLE_BINARY + "'"};
            return std::make_unique<test::TmuxSession>(run);
        }
        run.program = QUORVANTELLE_BINARY;
        auto pane = std::make_unique<test::TmuxSession>(run);
        if (!pane->wait_for_screen([](const auto& lines) { return test::shows_menu(lines); }).first)
            throw std::runtime_error("the menu did not appear");
        return pane;
    }

    test::DrainedPty printer_;
    std::unique_ptr<test::TcpListener> network_printer_;
};

TEST_P(WaysOut, GiveTheTerminalBack)
{
    const WayOut& way = GetParam();
    const auto pane = start(way);
    if (!way.typed.empty())
        pane->send_text(way.typed);
    if (!way.keys.empty())
        pane->send_keys(way.keys);
    if (!way.shown.empty()) {
        const auto [seen, lines] = pane->wait_for_screen([&](const auto& lines) { return shows_text(lines, way.shown); });
        ASSERT_TRUE(seen) << joined(lines);
    }
    if (way.signal != 0) {
        const auto pid = pane->program_pid();
        ASSERT_TRUE(pid);
        ASSERT_EQ(::kill(*pid, way.signal), 0);
    }
    if (way.reports_failure) {
        const auto [seen, lines] = pane->wait_for_screen(
            [](const auto& lines) { return shows_text(lines, "Hit any key to return to system"); });
        ASSERT_TRUE(seen) << joined(lines);
        // Keys typed in the short pause before the wait are thrown away:
        // press one until the program takes it.
        for (int press = 0; press < 20 && !pane->wait_for_exit(250ms); ++press)
            pane->send_keys({"x"});
    }

    const auto status = pane->wait_for_exit();
    ASSERT_TRUE(status) << "still running\n" << joined(pane->capture());
    EXPECT_EQ(*status, way.status);
    const std::vector<std::string> lines = pane->capture();
    if (!way.shown_after.empty()) {
        EXPECT_TRUE(shows_text(lines, way.shown_after)) << joined(lines);
    }
    if (way.menu_kept) {
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0], test::expected_menu_rows()[0]) << joined(lines);
    }
    EXPECT_FALSE(pane->modes_before().empty());
    EXPECT_EQ(pane->modes_after(), pane->modes_before());
    EXPECT_EQ(pane->display("#{cursor_flag} #{wrap_flag} #{insert_flag} #{keypad_cursor_flag} #{keypad_flag} "
                            "#{origin_flag} #{alternate_on}"),
              "1 1 0 0 0 0 0")
        << "cursor shown, auto-wrap on, no insert, keypad, origin or alternate-screen mode";
}

INSTANTIATE_TEST_SUITE_P(EveryWay, WaysOut, ::testing::ValuesIn(kWaysOut),
                         [](const ::testing::TestParamInfo<WayOut>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qv
