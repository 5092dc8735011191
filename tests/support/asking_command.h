// A console of scripted keys in the menu's colours, for the menu keys that
// ask a question before they build their command.
#pragma once

#include <gtest/gtest.h>

#include "support/scripted_console.h"

namespace qv::test {

class AskingCommand : public testing::Test {
protected:
    AskingCommand() { console.model().set_colour(14, 1); }

    NullDisplay display;
    ScriptedKeys keys;
    Console console{display, keys};
};

}  // namespace qv::test
