// --help and --version: recognised only as whole arguments.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "main/run_mode.h"
#include "main/startup_options.h"
#include "main/usage.h"

namespace qv {
namespace {

InfoRequest request_for(std::vector<const char*> arguments)
{
    arguments.insert(arguments.begin(), "quorvantelle");
    return info_request(static_cast<int>(arguments.size()), arguments.data());
}

TEST(Usage, OnlyTheWholeArgumentIsARequest)
{
    struct Case {
        std::vector<const char*> arguments;
        InfoRequest expected;
    };
    const Case cases[] = {
        {{}, InfoRequest::None},
        {{"--help"}, InfoRequest::Help},
        {{"--version"}, InfoRequest::Version},
        {{"m2", "--help"}, InfoRequest::Help},
        {{"--version", "--help"}, InfoRequest::Version},
        {{"--help", "--version"}, InfoRequest::Help},
        {{"-m2"}, InfoRequest::None},
        {{"--HELP"}, InfoRequest::None},
        {{"--help2"}, InfoRequest::None},
        {{"-help"}, InfoRequest::None},
        {{"--he", "lp"}, InfoRequest::None},
        {{" --help"}, InfoRequest::None},
        {{"--version=1"}, InfoRequest::None},
        {{"-h"}, InfoRequest::None},
        {{"-V"}, InfoRequest::None},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const char* a : c.arguments)
            shown += std::string("[") + a + "]";
        EXPECT_EQ(request_for(c.arguments), c.expected) << shown;
    }
}

TEST(Usage, StatusAndDefaultsAreModesOnlyAsWholeArguments)
{
    const std::pair<std::vector<const char*>, RunMode> cases[] = {
        {{}, RunMode::Menu},
        {{"--status"}, RunMode::Status},
        {{"2", "--status"}, RunMode::Status},
        {{"--defaults", "m"}, RunMode::Defaults},
        {{"--status", "--defaults"}, RunMode::Status},
        {{"--STATUS"}, RunMode::Menu},
        {{"-status"}, RunMode::Menu},
        {{"--status2"}, RunMode::Menu},
    };
    for (auto [arguments, expected] : cases) {
        arguments.insert(arguments.begin(), "quorvantelle");
        EXPECT_EQ(run_mode(static_cast<int>(arguments.size()), arguments.data()), expected) << arguments.size();
    }
    // The mode's own letters choose nothing: no M, no digit.
    for (const char* mode : {"--status", "--defaults"}) {
        const char* argv[] = {"quorvantelle", mode};
        StartupSettings settings;
        read_startup_options(command_line_text(2, argv), settings);
        EXPECT_EQ(settings, StartupSettings{}) << mode;
    }
}

TEST(Usage, ArgumentsThatAreNotRequestsKeepTheirOptionCharacters)
{
    // "--HELP" has no M and no digit; "--version2" is not a request and its 2 counts.
    const std::pair<const char*, StartupSettings> cases[] = {
        {"-m2", {kMonochromeColours, PortName::Com2}},
        {"--HELP", {kMenuColours, PortName::Lpt1}},
        {"--version2", {kMenuColours, PortName::Com2}},
        {"--mono", {kMonochromeColours, PortName::Lpt1}},
    };
    for (const auto& [argument, expected] : cases) {
        const char* argv[] = {"quorvantelle", argument};
        ASSERT_EQ(info_request(2, argv), InfoRequest::None) << argument;
        StartupSettings settings;
        read_startup_options(command_line_text(2, argv), settings);
        EXPECT_EQ(settings, expected) << argument;
    }
}

TEST(Usage, TextNamesTheOptionsVariablesAndEveryExitStatus)
{
    const std::string text = usage_text();
    for (const char* part : {"Usage: quorvantelle", "--help", "--version", "COM1:", "QUORVANTELLE_LPT1",
                             "QUORVANTELLE_COM1", "QUORVANTELLE_NET_TIMEOUT", "QUORVANTELLE_SNMP_COMMUNITY",
                             "QUORVANTELLE_SNMP_PORT", "CUPS_SERVER", "ESCDELAY",
                             "socket://HOST[:PORT]", "cups:QUEUE", "F1", "Esc", "--status", "--defaults",
                             "  72  --status: this port cannot read the printer's answers\n"})
        EXPECT_NE(text.find(part), std::string::npos) << part;
    for (const char* row : {"  5   Illegal function call\n", "  6   Overflow\n", "  7   Out of memory\n",
                            "  24  Device timeout\n", "  25  Device fault\n", "  27  Out of paper\n",
                            "  57  Device I/O error\n", "  62  Input past end of file\n",
                            "  68  Device unavailable\n", "  70  Permission denied\n"})
        EXPECT_NE(text.find(row), std::string::npos) << row;
    // An ending signal's status is 128 + its number.
    for (const char* status : {"128+n", "129 SIGHUP", "130 SIGINT", "131 SIGQUIT", "138 SIGUSR1", "140 SIGUSR2", "141 SIGPIPE",
                               "142 SIGALRM", "143 SIGTERM", "71  "})
        EXPECT_NE(text.find(status), std::string::npos) << status;
    // It fits the terminal it is shown on.
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        EXPECT_LE(end - start, 79u) << text.substr(start, end - start);
    EXPECT_EQ(start, text.size()) << "the last line has no line end";
}

TEST(Usage, VersionIsTheProjectsOwn)
{
    EXPECT_EQ(version_text(), "quorvantelle 1.0\n");
}

}  // namespace
}  // namespace qv
