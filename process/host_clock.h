// The host's monotonic clock and a real sleep, behind every bounded wait.
#pragma once

#include "port/wait_clock.h"

namespace qv {

// The one clock of the process; it keeps no state.
WaitClock& host_clock();

}  // namespace qv
