#include "pcl/fixed_commands.h"

#include <array>

namespace qv {

namespace {

struct FixedCommand {
    char key;
    std::string_view command;
};

// "\x1B" is ESC. The font rows select PC-8 and then the font, back to back.
constexpr std::array<FixedCommand, 19> kFixedCommands{{
    {'A', "\x1B" "E"},
    {'B', "\x1B" "%0A"},
    {'C', "\x1B" "%0B"},
    {'D', "\x1B" "IN"},
    {'E', "\x1B" "&l0O"},
    {'F', "\x1B" "&l1O"},
    {'G', "\x1B" "&l0S"},
    {'M', "\x1B" "&l6D"},
    {'N', "\x1B" "&l8D"},
    {'O', "\x1B" "&l2A"},
    {'P', "\x1B" "&l3A"},
    {'Q', "\x1B" "&l81A"},
    {'S', "\x1B" "(10U" "\x1B" "(s0p12.00h10.0v0s0b3T"},
    {'T', "\x1B" "(10U" "\x1B" "(s0p12.00h10.0v0s3b3T"},
    {'U', "\x1B" "(10U" "\x1B" "(s0p12.00h10.0v1s0b3T"},
    {'V', "\x1B" "(10U" "\x1B" "(s0p10.00h12.0v0s0b3T"},
    {'W', "\x1B" "(10U" "\x1B" "(s0p10.00h12.0v0s3b3T"},
    {'X', "\x1B" "(10U" "\x1B" "(s0p10.00h12.0v1s0b3T"},
    {'Y', "\x1B" "(10U" "\x1B" "(s0p16.67h8.5v0s0b0T"},
}};

}  // namespace

std::optional<std::string> fixed_command(std::string_view key)
{
    if (key.size() != 1)
        return std::nullopt;
    for (const FixedCommand& row : kFixedCommands)
        if (row.key == key.front())
            return std::string(row.command);
    return std::nullopt;
}

}  // namespace qv
