#include "network/printer_agent_query.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

#include "network/printer_agent_session.h"
#include "process/way_out.h"

namespace qv {

namespace {

using Clock = std::chrono::steady_clock;

// How long a query no longer wanted is waited for to leave the library.
constexpr std::chrono::milliseconds kStopWait{2000};

constexpr std::string_view kAgentNotAskedAdvice =
    "the printer's SNMP agent was not asked: no thread could be made for it (out of memory)";

class ThreadQuery final : public AgentQuery {
public:
    ThreadQuery(const std::string& host, const AgentSettings& settings, const NetworkLimits& limits)
        : shared_(std::make_shared<Shared>()), deadline_(Clock::now() + limits.transfer)
    {
        // The walk stops a little before the limit so that what it has by
        // then is handed over within it.
        const auto margin = std::min<std::chrono::milliseconds>(limits.transfer / 10, std::chrono::milliseconds{500});
        const Clock::time_point walk_deadline = deadline_ - margin;
        try {
            // The thread takes none of the signals sent from outside: they
            // stay with the thread that holds them off while the job goes out.
            const OutsideSignalsBlocked blocked;
            std::thread([shared = shared_, host, settings, walk_deadline] {
                AgentAnswers answers = ask_printer_agent(host, settings, walk_deadline, &shared->stop);
                const std::lock_guard lock(shared->mutex);
                shared->answers = std::move(answers);
                shared->done.notify_all();
            }).detach();
        } catch (const std::system_error&) {
            // No thread to be had: the agent is not asked, and the report says so.
            shared_->answers = AgentAnswers{false, {}, std::string(kAgentNotAskedAdvice)};
        }
    }

    // A query whose answers were not waited for (the printer failed first)
    // is stopped and let leave the library before the program goes on: a
    // program that ends meanwhile would tear the library down under it.
    ~ThreadQuery() override
    {
        shared_->stop = true;
        std::unique_lock lock(shared_->mutex);
        shared_->done.wait_for(lock, kStopWait, [&] { return shared_->answers.has_value(); });
    }

    AgentAnswers answers() override
    {
        std::unique_lock lock(shared_->mutex);
        if (!shared_->done.wait_until(lock, deadline_, [&] { return shared_->answers.has_value(); }))
            return {};
        return *shared_->answers;
    }

private:
    struct Shared {
        std::mutex mutex;
        std::condition_variable done;
        std::optional<AgentAnswers> answers;
        std::atomic<bool> stop{false};
    };
    std::shared_ptr<Shared> shared_;
    Clock::time_point deadline_;
};

}  // namespace

std::unique_ptr<AgentQuery> start_agent_query(const std::string& host, const AgentSettings& settings,
                                              const NetworkLimits& limits)
{
    return std::make_unique<ThreadQuery>(host, settings, limits);
}

}  // namespace qv
