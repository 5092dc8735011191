// A network printer behind the parallel port: one raw TCP connection per
// command, the AppSocket (JetDirect) convention, with every wait bounded.
#pragma once

#include <netdb.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "port/error_code.h"
#include "port/open_port.h"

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

// Network conditions named once: what a refused connect, send or receive
// means, and what a failed name lookup (getaddrinfo's EAI_ codes, with
// errno for EAI_SYSTEM) means.
ErrorCode network_error_for(int errno_value);
ErrorCode lookup_error_for(int lookup_error, int errno_value = 0);

// getaddrinfo(3) as the device calls it; tests put a stand-in here, since
// they must not ask a name server.
using AddressLookup =
    std::function<int(const std::string& host, const std::string& service, addrinfo** result)>;
AddressLookup host_address_lookup();

// Runs work on a thread of its own and waits for it at most limit: a host
// call with no deadline of its own (a name lookup) then cannot hang us. Work
// still running at the limit is left to end on its own, and what it gives
// then is handed to discard.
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
    const auto shared = std::make_shared<Shared>();
    std::thread([shared, work = std::move(work), discard = std::move(discard)] {
        Result result = work();
        const std::lock_guard lock(shared->mutex);
        if (shared->abandoned)
            discard(result);
        else
            shared->result = std::move(result);
        shared->done.notify_one();
    }).detach();

    std::unique_lock lock(shared->mutex);
    if (!shared->done.wait_for(lock, limit, [&] { return shared->result.has_value(); })) {
        shared->abandoned = true;
        return std::nullopt;
    }
    return std::move(shared->result);
}

class SocketDevice final : public ByteDevice {
public:
    // Connects to the printer, or throws FatalError. Nothing is written.
    SocketDevice(const std::string& host, std::uint16_t port,
                 NetworkLimits limits = host_network_limits(),
                 AddressLookup lookup = host_address_lookup());
    ~SocketDevice() override;

    SocketDevice(const SocketDevice&) = delete;
    SocketDevice& operator=(const SocketDevice&) = delete;

    // Hands the byte to the connection at once; waits at most the transfer
    // limit for room in it.
    void write_byte(std::uint8_t byte) override;
    // Ends the command: the printer has taken every byte once it closes its
    // side of the connection after ours, within the transfer limit.
    void finish() override;
    void close() noexcept override;

private:
    [[noreturn]] void fail(ErrorCode code);

    int fd_ = -1;
    NetworkLimits limits_;
    bool finished_ = false;
};

}  // namespace qv
