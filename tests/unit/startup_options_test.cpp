// The option characters of the command line: M for monochrome, 1 to 4 for a
// serial port, wherever they stand.
#include "main/startup_options.h"

#include <gtest/gtest.h>

#include <vector>

namespace qv {
namespace {

TEST(StartupOptions, CharactersAnywhereInTheText)
{
    struct Case {
        std::vector<const char*> arguments;
        StartupSettings expected;
    };
    const StartupSettings plain{kMenuColours, PortName::Lpt1};
    const Case cases[] = {
        {{}, plain},
        {{"   "}, plain},
        {{"m"}, {kMonochromeColours, PortName::Lpt1}},
        {{"2"}, {kMenuColours, PortName::Com2}},
        {{"M3"}, {kMonochromeColours, PortName::Com3}},
        {{"3M"}, {kMonochromeColours, PortName::Com3}},
        {{"/m", "/3"}, {kMonochromeColours, PortName::Com3}},
        {{"21"}, {kMenuColours, PortName::Com1}},
        {{"12"}, {kMenuColours, PortName::Com2}},
        {{"10"}, {kMenuColours, PortName::Com1}},
        {{"5"}, plain},
        {{"0", "6", "9"}, plain},
        {{"MONO"}, {kMonochromeColours, PortName::Lpt1}},
        {{"-m2"}, {kMonochromeColours, PortName::Com2}},
        {{"4", "x", "1"}, {kMenuColours, PortName::Com1}},
    };
    for (const Case& c : cases) {
        std::vector<const char*> argv{"quorvantelle"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        StartupSettings settings;
        read_startup_options(command_line_text(static_cast<int>(argv.size()), argv.data()), settings);
        std::string shown;
        for (const char* a : c.arguments)
            shown += std::string("[") + a + "]";
        EXPECT_EQ(settings, c.expected) << shown;
    }
}

TEST(StartupOptions, CommandLineTextJoinsUpperCasesAndDropsLeadingSpaces)
{
    const char* argv[] = {"quorvantelle", "  a b", "c "};
    EXPECT_EQ(command_line_text(3, argv), "A B C ");
}

}  // namespace
}  // namespace qv
