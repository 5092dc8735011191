#include <gtest/gtest.h>

#include "base/ascii_text.h"
#include "main/startup_options.h"
#include "pcl/fixed_commands.h"
#include "port/port_map.h"
#include "screen/console.h"
#include "support/expected_commands.h"

namespace qv {
namespace {

TEST(FixedCommands, EveryKeyOfTheTable)
{
    // The main loop upper-cases the key before it asks.
    for (const test::KeyCase& c : test::fixed_key_commands())
        EXPECT_EQ(fixed_command(upper_case(c.keys)), c.printed) << c.keys;
    EXPECT_EQ(fixed_command("a"), std::nullopt);
}

TEST(FixedCommands, OtherKeysAreNotFixedCommands)
{
    for (const char* key : {"H", "I", "J", "K", "L", "R", "Z", "a", "1", "8", ";", "\x1B", "", "AB"})
        EXPECT_EQ(fixed_command(key), std::nullopt) << key;
}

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

TEST(PortMap, LptFollowsTheVariableThenTheDevicesPresent)
{
    auto lookup = [](std::optional<std::string> variable, std::vector<std::string> present) {
        return HostLookup{
            [variable](const std::string& name) {
                return name == "QUORVANTELLE_LPT1" ? variable : std::nullopt;
            },
            [present](const std::string& path) {
                return std::find(present.begin(), present.end(), path) != present.end();
            }};
    };
    using Kind = PortTarget::Kind;
    EXPECT_EQ(resolve_port(PortName::Lpt1, lookup("/dev/pts/7", {"/dev/lp0"})),
              (PortTarget{Kind::ParallelDevice, "/dev/pts/7"}));
    EXPECT_EQ(resolve_port(PortName::Lpt1, lookup(std::nullopt, {"/dev/lp0", "/dev/usb/lp0"})),
              (PortTarget{Kind::ParallelDevice, "/dev/lp0"}));
    EXPECT_EQ(resolve_port(PortName::Lpt1, lookup(std::nullopt, {"/dev/usb/lp0"})),
              (PortTarget{Kind::ParallelDevice, "/dev/usb/lp0"}));
    EXPECT_EQ(resolve_port(PortName::Lpt1, lookup("", {})), (PortTarget{Kind::ParallelDevice, "/dev/lp0"}));
    EXPECT_EQ(resolve_port(PortName::Com3, lookup(std::nullopt, {})),
              (PortTarget{Kind::SerialDevice, "/dev/ttyS2"}));
    EXPECT_EQ(port_variable(PortName::Com4), "QUORVANTELLE_COM4");
}

}  // namespace
}  // namespace qv
