// A blocking system call with a time limit it does not have by itself
// (TIOCMIWAIT, tcdrain): a timer signal interrupts it at the limit.
#pragma once

#include <chrono>
#include <functional>

namespace qv {

// Runs call, which blocks in the kernel, for at most about `limit`, and
// returns what it returned: -1 with errno EINTR when the limit cut it
// short. The timer's signal is only let through while the call runs, and
// none is left pending afterwards. Single-threaded use: the signal goes to
// the calling thread.
int call_within(std::chrono::milliseconds limit, const std::function<int()>& call);

}  // namespace qv
