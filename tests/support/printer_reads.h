// Reading what a printer was sent while the program keeps running: waits
// for the bytes a command is known to have, however slow the machine, and
// no longer.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include "support/pty_device.h"

namespace qv::test {

// Reads until at least `count` bytes have come or the limit passes, then
// a little longer, so that bytes beyond the count show too.
std::string read_at_least(PtyDevice& printer, std::size_t count,
                          std::chrono::milliseconds limit = std::chrono::milliseconds(5000));

}  // namespace qv::test
