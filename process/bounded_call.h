// A blocking system call with a time limit it does not have by itself
// (TIOCMIWAIT, tcdrain): a timer signal interrupts it at the limit. A
// process that can have no timer (its signal queue refused, as under
// `ulimit -i 0`) looks at the condition now and then instead.
#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include "port/wait_clock.h"

namespace qv {

// How often a condition is looked at where no timer can cut the blocking
// call short: idle wake-ups stay at 10 a second.
inline constexpr std::chrono::milliseconds kLookAgain{100};

// Runs call, which blocks in the kernel, for at most about `limit`, and
// returns what it returned: -1 with errno EINTR when the limit cut it
// short. Nothing when the process can have no timer: the call is then not
// made at all. The timer's signal is only let through while the call runs,
// and none is left pending afterwards. Single-threaded use: the signal goes
// to the calling thread.
std::optional<int> call_within(std::chrono::milliseconds limit, const std::function<int()>& call);

// Waits until a condition holds, for at most `limit`: `block` (0 once it
// holds, else -1 and errno) under a timer; without one, `holds` is looked at
// every kLookAgain on the clock instead, never in a tight loop. Returns 0
// once it holds, -1 with errno EINTR at the limit, or block's own failure.
int wait_within(std::chrono::milliseconds limit, const std::function<int()>& block,
                const std::function<bool()>& holds, WaitClock& clock);

}  // namespace qv
