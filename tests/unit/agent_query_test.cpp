// The thread that asks a network printer's SNMP agent beside the job takes
// none of the signals sent from outside: they stay with the thread that
// holds them off while the job goes out, so that no signal ends the program
// with a command half sent.

#include "network/printer_agent_query.h"

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "network/snmp_library.h"
#include "process/way_out.h"
#include "support/process.h"

namespace qv {
namespace {

using namespace std::chrono_literals;

// A UDP port on loopback that takes every question and answers none.
class SilentAgent {
public:
    SilentAgent() : fd_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            throw std::runtime_error("no UDP port for the silent agent");
        port_ = ntohs(address.sin_port);
    }
    ~SilentAgent() { ::close(fd_); }
    SilentAgent(const SilentAgent&) = delete;
    SilentAgent& operator=(const SilentAgent&) = delete;

    std::uint16_t port() const { return port_; }

private:
    int fd_;
    std::uint16_t port_ = 0;
};

// The blocked-signal masks of this process's threads but the calling one.
std::vector<std::uint64_t> other_threads_blocked()
{
    std::vector<std::uint64_t> masks;
    const std::string self = std::to_string(::gettid());
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        if (task.path().filename() == self)
            continue;
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);)
            if (line.starts_with("SigBlk:"))
                masks.push_back(std::stoull(line.substr(7), nullptr, 16));
    }
    return masks;
}

bool blocks(std::uint64_t mask, int signal_number) { return (mask >> (signal_number - 1)) & 1; }

TEST(AgentQuery, ItsThreadTakesNoSignalFromOutside)
{
    ASSERT_NE(snmp_library(), nullptr) << "net-snmp's library (libsnmp40) is needed";
    const SilentAgent agent;
    AgentSettings settings;
    settings.port = agent.port();
    NetworkLimits limits;
    limits.transfer = 5s;
    const std::unique_ptr<AgentQuery> query = start_agent_query("127.0.0.1", settings, limits);
    // A thread starts with every signal blocked and then takes the mask it
    // was made with: a crash signal let through says it has.
    std::vector<std::uint64_t> masks;
    ASSERT_TRUE(test::eventually([&] {
        masks = other_threads_blocked();
        return !masks.empty() &&
               std::ranges::none_of(masks, [](std::uint64_t mask) { return blocks(mask, SIGSEGV); });
    })) << "no thread asks the agent, or a thread's own fault would not take the way out";

    std::vector<int> outside(kEndingSignals.begin(), kEndingSignals.end());
    outside.insert(outside.end(), {SIGINT, SIGTSTP});
    for (const std::uint64_t mask : masks)
        for (const int signal_number : outside)
            EXPECT_TRUE(blocks(mask, signal_number)) << strsignal(signal_number);
}

}  // namespace
}  // namespace qv
