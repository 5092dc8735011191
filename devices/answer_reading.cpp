#include "devices/answer_reading.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace qv {

namespace {

// lp has no poll method, so poll says "ready" at once with nothing to read;
// there a short sleep takes the place of the wait.
constexpr std::chrono::milliseconds kNothingYetPause{20};

}  // namespace

LineRead DescriptorAnswers::read_received(std::span<char> buffer) noexcept
{
    for (;;) {
        const ssize_t got = ::read(fd_, buffer.data(), buffer.size());
        if (got > 0) {
            // What poll said is used up: only a read that finds nothing
            // right after "ready" shows a poll that does not wait.
            poll_said_ready_ = false;
            return {static_cast<std::size_t>(got), false};
        }
        if (got == 0)
            return {0, true};
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            // Ready by poll's word and still nothing: this device's poll
            // does not wait.
            if (poll_said_ready_)
                poll_waits_ = false;
            return {0, false};
        }
        read_error_ = errno;
        return {0, true};
    }
}

void DescriptorAnswers::wait_for_received(std::chrono::milliseconds limit) noexcept
{
    if (!poll_waits_) {
        clock_.sleep(std::min(kNothingYetPause, limit));
        return;
    }
    pollfd entry{fd_, POLLIN, 0};
    const int ready = ::poll(&entry, 1, static_cast<int>(std::min(limit, std::chrono::milliseconds(60'000)).count()));
    // A poll that fails cannot wait either.
    if (ready < 0 && errno != EINTR)
        poll_waits_ = false;
    poll_said_ready_ = ready > 0;
}

ListenEnd listen_for_answers(int fd, const AnswerFeed& feed, WaitClock& clock, std::chrono::milliseconds limit)
{
    DescriptorAnswers source(fd, clock);
    return listen_for_answers(source, feed, clock, limit);
}

}  // namespace qv
