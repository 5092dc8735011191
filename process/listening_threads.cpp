#include "process/listening_threads.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "process/way_out.h"

namespace qv {

namespace {

// Runs `run` for every index below `count`, on at most `most_at_once`
// threads at a time, and returns once every one has returned. `run` never
// throws: each keeps its own failure in its own place.
void run_each_at_once(std::size_t most_at_once, std::size_t count, const std::function<void(std::size_t)>& run)
{
    std::atomic<std::size_t> next{0};
    const auto run_the_rest = [&run, &next, count] {
        for (std::size_t index = next++; index < count; index = next++)
            run(index);
    };
    std::vector<std::thread> threads;
    try {
        const std::size_t wanted = std::min(most_at_once, count);
        threads.reserve(wanted);
        // The threads take none of the signals sent from outside: they
        // stay with this one, which waits for the threads.
        const OutsideSignalsBlocked blocked;
        while (threads.size() < wanted)
            threads.emplace_back(run_the_rest);
    } catch (const std::system_error&) {
        // Fewer threads than wanted share every port between them.
    } catch (const std::bad_alloc&) {
    }
    if (threads.empty())
        run_the_rest();
    for (std::thread& thread : threads)
        thread.join();
}

}  // namespace

void ListeningThreads::open_all(std::span<AwaitedOpening> openings)
{
    run_each_at_once(most_at_once_, openings.size(), [openings](std::size_t index) noexcept {
        AwaitedOpening& opening = openings[index];
        try {
            opening.port = opening.open();
        } catch (...) {
            // The caller says it as that printer's own failure.
            opening.failure = std::current_exception();
        }
    });
}

void ListeningThreads::listen_all(std::span<AwaitedAnswers> awaited)
{
    run_each_at_once(most_at_once_, awaited.size(), [awaited](std::size_t index) noexcept {
        AwaitedAnswers& answers = awaited[index];
        try {
            answers.end = answers.port->listen(answers.feed);
        } catch (...) {
            answers.failure = std::current_exception();
        }
    });
}

}  // namespace qv
