#include "port/answer_listening.h"

#include <array>
#include <string_view>

namespace qv {

ListenEnd listen_for_answers(AnswerSource& source, const AnswerFeed& feed, WaitClock& clock,
                             std::chrono::milliseconds limit)
{
    const Deadline deadline(clock, limit);
    std::array<char, 512> buffer{};
    bool heard = false;
    while (!deadline.passed()) {
        const LineRead got = source.read_received(buffer);
        if (got.count > 0) {
            heard = true;
            if (feed(std::string_view(buffer.data(), got.count)))
                return ListenEnd::Complete;
            continue;
        }
        if (got.ended)
            return heard ? ListenEnd::Silent : ListenEnd::CannotRead;
        source.wait_for_received(deadline.left());
    }
    return ListenEnd::Silent;
}

}  // namespace qv
