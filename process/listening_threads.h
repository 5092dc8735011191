// Opening several printers' ports and awaiting their answers at once: each
// port is opened or listened on by a thread of its own, a bounded number of
// them, while the calling thread waits for them all. The threads take none of the signals sent from
// outside, so an ending signal reaches the waiting thread and ends the
// program at once, the wait included.
#pragma once

#include <cstddef>
#include <span>

#include "port/answering_port.h"

namespace qv {

class ListeningThreads final : public AnswersTogether {
public:
    // At most `most_at_once` threads listen at the same time; a port waits
    // for a thread that is done with its own.
    explicit ListeningThreads(std::size_t most_at_once) : most_at_once_(most_at_once > 0 ? most_at_once : 1) {}

    // Where no thread can be had (a low `ulimit -u` or `ulimit -v`), the
    // ports are opened or listened on by the threads there are, or one after
    // the other by the caller: slower, but every printer is heard.
    void open_all(std::span<AwaitedOpening> openings) override;
    void listen_all(std::span<AwaitedAnswers> awaited) override;

private:
    std::size_t most_at_once_;
};

}  // namespace qv
