#include "devices/answer_reading.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

namespace qv {

namespace {

// lp has no poll method, so poll says "ready" at once with nothing to read;
// there a short sleep takes the place of the wait.
constexpr std::chrono::milliseconds kNothingYetPause{20};

}  // namespace

ListenEnd listen_for_answers(int fd, const AnswerFeed& feed, WaitClock& clock, std::chrono::milliseconds limit)
{
    const Deadline deadline(clock, limit);
    std::array<char, 512> buffer{};
    bool heard = false;
    // The limit holds however the printer talks: a stream that never ends
    // is cut off at it too.
    while (!deadline.passed()) {
        pollfd entry{fd, POLLIN, 0};
        const int ready = ::poll(&entry, 1, deadline.poll_timeout());
        if (ready < 0 && errno != EINTR)
            return heard ? ListenEnd::Silent : ListenEnd::CannotRead;
        if (ready <= 0)
            continue;
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got > 0) {
            heard = true;
            if (feed(std::string_view(buffer.data(), static_cast<std::size_t>(got))))
                return ListenEnd::Complete;
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            clock.sleep(std::min(kNothingYetPause, deadline.left()));
            continue;
        }
        // The end of the stream, or a device that refuses to be read.
        return heard ? ListenEnd::Silent : ListenEnd::CannotRead;
    }
    return ListenEnd::Silent;
}

}  // namespace qv
