// A host call with no deadline of its own (a name lookup, a TLS handshake)
// bounded from outside: it runs on a thread of its own, which is waited for
// at most a limit and otherwise left to end by itself.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>

#include "base/fatal_error.h"
#include "process/way_out.h"

namespace qv {

// Runs work on a thread of its own and waits for it at most limit: a host
// call with no deadline of its own (a name lookup) then cannot hang us. Work
// still running at the limit is left to end on its own, and what it gives
// then is handed to discard. Throws FatalError "Out of memory" when no
// thread can be had (a low `ulimit -v`): the wait could not be bounded.
template <typename Result>
std::optional<Result> run_within(std::chrono::milliseconds limit, std::function<Result()> work,
                                 std::function<void(Result&)> discard)
{
    struct Shared {
        std::mutex mutex;
        std::condition_variable done;
        std::optional<Result> result;
        bool abandoned = false;
    };
    std::shared_ptr<Shared> shared;
    try {
        shared = std::make_shared<Shared>();
        // The thread takes none of the signals sent from outside: they
        // stay with the thread that holds them off while a job goes out.
        const OutsideSignalsBlocked blocked;
        std::thread([shared, work = std::move(work), discard = std::move(discard)] {
            Result result = work();
            const std::lock_guard lock(shared->mutex);
            if (shared->abandoned)
                discard(result);
            else
                shared->result = std::move(result);
            shared->done.notify_one();
        }).detach();
    } catch (const std::system_error&) {
        port_failed(ErrorCode::OutOfMemory);
    } catch (const std::bad_alloc&) {
        port_failed(ErrorCode::OutOfMemory);
    }

    std::unique_lock lock(shared->mutex);
    if (!shared->done.wait_for(lock, limit, [&] { return shared->result.has_value(); })) {
        shared->abandoned = true;
        return std::nullopt;
    }
    return std::move(shared->result);
}

}  // namespace qv
