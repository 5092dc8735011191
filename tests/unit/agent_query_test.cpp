// The thread that asks a network printer's SNMP agent beside the job takes
// none of the signals sent from outside: they stay with the thread that
// holds them off while the job goes out, so that no signal ends the program
// with a command half sent. An agent whose socket select(2) cannot hold is
// not asked, and the report says why.

#include "network/printer_agent_query.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/select.h>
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
#include <thread>
#include <vector>

#include "network/snmp_library.h"
#include "process/way_out.h"
#include "support/process.h"

namespace qv {
namespace {

using namespace std::chrono_literals;

// A UDP port on loopback that takes every question and answers none, or
// answers each with a byte that is no SNMP message.
enum class Answers { None, NotSnmp };

class LoopbackAgent {
public:
    explicit LoopbackAgent(Answers answers) : fd_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            throw std::runtime_error("no UDP port for the agent");
        port_ = ntohs(address.sin_port);
        if (answers == Answers::NotSnmp)
            answerer_ = std::jthread([this](std::stop_token stop) { answer_until(stop); });
    }
    ~LoopbackAgent()
    {
        answerer_ = {};
        ::close(fd_);
    }
    LoopbackAgent(const LoopbackAgent&) = delete;
    LoopbackAgent& operator=(const LoopbackAgent&) = delete;

    std::uint16_t port() const { return port_; }

private:
    void answer_until(const std::stop_token& stop) const
    {
        while (!stop.stop_requested()) {
            pollfd ready{fd_, POLLIN, 0};
            if (::poll(&ready, 1, 20) <= 0)
                continue;
            sockaddr_in from{};
            socklen_t size = sizeof from;
            char question[1500];
            if (::recvfrom(fd_, question, sizeof question, 0, reinterpret_cast<sockaddr*>(&from), &size) > 0)
                ::sendto(fd_, "x", 1, 0, reinterpret_cast<sockaddr*>(&from), size);
        }
    }

    int fd_;
    std::uint16_t port_ = 0;
    std::jthread answerer_;
};

// Takes every descriptor below select(2)'s bound, so that the next one
// opened is past it; gives them back at the end.
class DescriptorsTaken {
public:
    DescriptorsTaken()
    {
        rlimit limit{};
        ::getrlimit(RLIMIT_NOFILE, &limit);
        saved_ = limit;
        if (limit.rlim_cur < FD_SETSIZE + 64 && limit.rlim_max >= FD_SETSIZE + 64) {
            limit.rlim_cur = FD_SETSIZE + 64;
            ::setrlimit(RLIMIT_NOFILE, &limit);
        }
        for (;;) {
            const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                break;
            taken_.push_back(fd);
            if (fd >= FD_SETSIZE - 1)
                break;
        }
    }
    ~DescriptorsTaken()
    {
        for (const int fd : taken_)
            ::close(fd);
        ::setrlimit(RLIMIT_NOFILE, &saved_);
    }
    DescriptorsTaken(const DescriptorsTaken&) = delete;
    DescriptorsTaken& operator=(const DescriptorsTaken&) = delete;

    bool all_below_the_bound() const { return !taken_.empty() && taken_.back() >= FD_SETSIZE - 1; }

private:
    rlimit saved_{};
    std::vector<int> taken_;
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
    const LoopbackAgent agent(Answers::None);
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

TEST(AgentQuery, SocketPastWhatSelectHoldsIsNotAskedAndTheReportSaysWhy)
{
    ASSERT_NE(snmp_library(), nullptr) << "net-snmp's library (libsnmp40) is needed";
    const LoopbackAgent agent(Answers::NotSnmp);
    AgentSettings settings;
    settings.port = agent.port();
    NetworkLimits limits;
    limits.transfer = 2s;
    AgentAnswers answers;
    {
        const DescriptorsTaken taken;
        if (!taken.all_below_the_bound())
            GTEST_SKIP() << "the descriptor limit is below select's bound";
        answers = start_agent_query("127.0.0.1", settings, limits)->answers();
    }
    EXPECT_FALSE(answers.answered);
    EXPECT_NE(answers.advice.find("SNMP agent was not asked"), std::string::npos) << answers.advice;
}

}  // namespace
}  // namespace qv
