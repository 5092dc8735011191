// How long a network printer or a print spooler may keep us waiting, and
// a way to bound a host call that has no deadline of its own.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>

#include "base/fatal_error.h"
#include "process/way_out.h"

namespace qv {

// How long a network printer or a print spooler may keep us waiting.
struct NetworkLimits {
    // Finding the printer's or the spooler's address by its name.
    std::chrono::milliseconds lookup{10'000};
    // Setting up the connection.
    std::chrono::milliseconds connect{10'000};
    // Each byte, the printer's closing of the connection once the command
    // is over, and each answer of the spooler: as long as a local printer
    // may take over one byte.
    std::chrono::milliseconds transfer{30'000};
    bool operator==(const NetworkLimits&) const = default;
};

// Whole seconds, from 1 to 3600, that replace all three limits.
inline constexpr std::string_view kNetworkLimitVariable = "QUORVANTELLE_NET_TIMEOUT";

// The limits, with the variable's value put over them where it is valid.
NetworkLimits network_limits(std::optional<std::string_view> variable);
// The limits as this process's environment sets them.
NetworkLimits host_network_limits();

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
