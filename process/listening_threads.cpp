#include "process/listening_threads.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "process/way_out.h"

namespace qv {

namespace {

void listen_on(AwaitedAnswers& awaited) noexcept
{
    try {
        awaited.end = awaited.port->listen(awaited.feed);
    } catch (...) {
        // The caller says it as that printer's own failure.
        awaited.failure = std::current_exception();
    }
}

}  // namespace

void ListeningThreads::listen_all(std::span<AwaitedAnswers> awaited)
{
    std::atomic<std::size_t> next{0};
    const auto listen_on_the_rest = [&awaited, &next] {
        for (std::size_t index = next++; index < awaited.size(); index = next++)
            listen_on(awaited[index]);
    };
    std::vector<std::thread> threads;
    try {
        const std::size_t wanted = std::min(most_at_once_, awaited.size());
        threads.reserve(wanted);
        // The threads take none of the signals sent from outside: they
        // stay with this one, which waits for the threads.
        const OutsideSignalsBlocked blocked;
        while (threads.size() < wanted)
            threads.emplace_back(listen_on_the_rest);
    } catch (const std::system_error&) {
        // Fewer threads than wanted share every port between them.
    } catch (const std::bad_alloc&) {
    }
    if (threads.empty())
        listen_on_the_rest();
    for (std::thread& thread : threads)
        thread.join();
}

}  // namespace qv
