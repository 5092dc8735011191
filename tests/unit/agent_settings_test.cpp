// Which agent a network printer's SNMP questions go to, from the variables.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "network/agent_settings.h"

namespace qv {
namespace {

struct SettingsCase {
    std::optional<std::string_view> community;
    std::optional<std::string_view> port;
    std::optional<AgentSettings> settings;
};

class AgentVariables : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(AgentVariables, GiveTheCommunityAndPortOrSwitchTheAgentOff)
{
    EXPECT_EQ(agent_settings(GetParam().community, GetParam().port), GetParam().settings);
}

const std::string kLongest(255, 'c');
const std::string kTooLong(256, 'c');

INSTANTIATE_TEST_SUITE_P(
    Values, AgentVariables,
    ::testing::Values(SettingsCase{std::nullopt, std::nullopt, AgentSettings{"public", 161}},
                      SettingsCase{"private", "16161", AgentSettings{"private", 16161}},
                      SettingsCase{"", "", AgentSettings{"public", 161}},
                      SettingsCase{kLongest, "65535", AgentSettings{kLongest, 65535}},
                      SettingsCase{kTooLong, "65536", AgentSettings{"public", 161}},
                      SettingsCase{std::nullopt, "0", std::nullopt},
                      SettingsCase{std::nullopt, "00", std::nullopt},
                      SettingsCase{std::nullopt, "-1", AgentSettings{"public", 161}},
                      SettingsCase{std::nullopt, "16x", AgentSettings{"public", 161}},
                      SettingsCase{std::nullopt, " 162", AgentSettings{"public", 161}}));

}  // namespace
}  // namespace qv
