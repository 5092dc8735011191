// A printer's answers read from a descriptor: poll(2) waits, read(2) takes
// what has come, for the one answer loop of port/answer_listening.h.
#pragma once

#include <chrono>
#include <span>

#include "port/answer_listening.h"
#include "port/wait_clock.h"

namespace qv {

// The receiving side of a non-blocking descriptor (a printer device, a
// socket). Its end is a read of 0 (the other side closed or hung up) or a
// read that fails.
class DescriptorAnswers final : public AnswerSource {
public:
    DescriptorAnswers(int fd, WaitClock& clock) : fd_(fd), clock_(clock) {}

    LineRead read_received(std::span<char> buffer) noexcept override;
    void wait_for_received(std::chrono::milliseconds limit) noexcept override;
    // The errno of the read that ended it; 0 while it has not ended that
    // way (a read of 0 is an end without an error).
    int read_error() const { return read_error_; }

private:
    int fd_;
    WaitClock& clock_;
    bool poll_said_ready_ = false;
    bool poll_waits_ = true;
    int read_error_ = 0;
};

// Feeds what the descriptor gives, as listen_for_answers does.
ListenEnd listen_for_answers(int fd, const AnswerFeed& feed, WaitClock& clock, std::chrono::milliseconds limit);

}  // namespace qv
