// The console on the process's standard input and output: a terminal
// through terminfo, or plain bytes where they are redirected.
#pragma once

#include <memory>
#include <string_view>

#include "port/report_output.h"
#include "screen/display.h"
#include "screen/key_source.h"

namespace qv {

class HostConsole : public ReportOutput {
public:
    // Sets the terminal up (raw keyboard, hidden cursor, no auto-wrap) and
    // installs the handlers that give it back on every way out.
    static std::unique_ptr<HostConsole> open();

    virtual Display& display() = 0;
    virtual KeySource& keys() = 0;

    // Gives the terminal back as it was (modes, visible cursor, colours
    // reset), leaving on it what was last drawn. Idempotent; the destructor
    // calls it too.
    virtual void restore() noexcept = 0;
};

}  // namespace qv
