// Reading a printer's answers as they come, every wait bounded: the one
// loop for every port that hears its printer.
#pragma once

#include <chrono>
#include <cstddef>
#include <span>

#include "port/answering_port.h"
#include "port/wait_clock.h"

namespace qv {

// What one look at a port's receiving side gave.
struct LineRead {
    std::size_t count = 0;  // bytes put in the buffer
    // Nothing more can come: the other side closed or hung up, or the
    // device refuses to be read.
    bool ended = false;
};

// The receiving side of a port as the answer loop sees it.
class AnswerSource {
public:
    virtual ~AnswerSource() = default;
    // Takes what has come, without waiting.
    virtual LineRead read_received(std::span<char> buffer) noexcept = 0;
    // Until something may have come or the other side has ended, at most
    // `limit`.
    virtual void wait_for_received(std::chrono::milliseconds limit) noexcept = 0;
};

// Feeds what the source gives, for at most `limit`, until the feed has all
// (Complete); until the limit passes or the other side ends after it has
// said something (Silent); or until the other side ends without a word
// (CannotRead). The limit holds however the printer talks: a stream that
// never ends is cut off at it too.
ListenEnd listen_for_answers(AnswerSource& source, const AnswerFeed& feed, WaitClock& clock,
                             std::chrono::milliseconds limit);

}  // namespace qv
