// Reading a printer's answers from a descriptor, every wait bounded.
#pragma once

#include <chrono>

#include "port/answering_port.h"
#include "port/wait_clock.h"

namespace qv {

// Feeds what the descriptor (non-blocking) gives, for at most limit, until
// the feed has all (Complete), the limit passes or the other side ends
// after it has said something (Silent), or its reads end at once or are
// refused (CannotRead).
ListenEnd listen_for_answers(int fd, const AnswerFeed& feed, WaitClock& clock, std::chrono::milliseconds limit);

}  // namespace qv
