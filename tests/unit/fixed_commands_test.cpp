// The menu keys whose command is fixed, and the keys that are not among them.
#include "pcl/fixed_commands.h"

#include <gtest/gtest.h>

#include "base/ascii_text.h"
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

}  // namespace
}  // namespace qv
