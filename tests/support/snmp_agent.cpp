#include "support/snmp_agent.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <optional>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/background_server.h"
#include "support/loopback_address.h"

namespace qv::test {

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// snmpsimd is Python: it takes a second or two to start, more on a busy machine.
constexpr std::chrono::seconds kStartLimit{30};
constexpr std::chrono::seconds kStopLimit{5};

std::uint16_t bound_port(int fd)
{
    sockaddr_in address{};
    socklen_t size = sizeof address;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) < 0)
        host_failed("getsockname");
    return ntohs(address.sin_port);
}

int loopback_udp_socket()
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        host_failed("socket");
    const sockaddr_in address = loopback_address(0);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) < 0) {
        ::close(fd);
        host_failed("bind");
    }
    return fd;
}

// Whether a UDP socket is bound to 127.0.0.1:port, as the kernel lists them.
bool udp_port_open(std::uint16_t port)
{
    char wanted[32];
    std::snprintf(wanted, sizeof wanted, "0100007F:%04X", port);
    std::ifstream table("/proc/net/udp");
    for (std::string line; std::getline(table, line);)
        if (line.find(wanted) != std::string::npos)
            return true;
    return false;
}

}  // namespace

std::uint16_t unused_udp_port()
{
    const int fd = loopback_udp_socket();
    const std::uint16_t port = bound_port(fd);
    ::close(fd);
    return port;
}

SnmpAgent::SnmpAgent() : directory_("quorvantelle-snmp")
{
    try {
        // Run as root, the simulator drops to nobody, who must read the
        // recordings and write its cache.
        const std::string data = directory_.path() + "/data";
        const std::string cache = directory_.path() + "/cache";
        fs::create_directories(data);
        fs::create_directories(cache);
        for (const fs::directory_entry& entry : fs::directory_iterator(QUORVANTELLE_SOURCE_DIR "/tests/support/snmp"))
            if (entry.path().extension() == ".snmprec")
                fs::copy_file(entry.path(), data + "/" + entry.path().filename().string());
        ::chmod(directory_.path().c_str(), 0755);
        ::chmod(data.c_str(), 0755);
        ::chmod(cache.c_str(), 0777);
        for (const fs::directory_entry& entry : fs::directory_iterator(data))
            ::chmod(entry.path().c_str(), 0644);

        port_ = unused_udp_port();
        const std::string endpoint = "--agent-udpv4-endpoint=127.0.0.1:" + std::to_string(port_);
        const std::string data_option = "--data-dir=" + data;
        const std::string cache_option = "--cache-dir=" + cache;
        const std::string output = directory_.path() + "/snmpsimd.log";
        std::vector<std::string> command{"snmpsimd", data_option, cache_option, endpoint, "--logging-method=stderr"};
        if (::geteuid() == 0)
            command.insert(command.end(), {"--process-user=nobody", "--process-group=nogroup"});
        pid_ = start_in_background(std::move(command), output);
        const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
        while (!udp_port_open(port_)) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                throw std::runtime_error("snmpsimd ended at start (status " + std::to_string(status) +
                                         "; Debian's snmpsim installed?):\n" + log());
            }
            if (std::chrono::steady_clock::now() >= deadline)
                throw std::runtime_error("snmpsimd did not open its port within " +
                                         std::to_string(kStartLimit.count()) + " s:\n" + log());
            std::this_thread::sleep_for(20ms);
        }
    } catch (...) {
        stop();
        throw;
    }
}

SnmpAgent::~SnmpAgent() { stop(); }

std::string SnmpAgent::log() const { return read_file(directory_.path() + "/snmpsimd.log"); }

void SnmpAgent::stop() noexcept { stop_in_background(pid_, kStopLimit); }

namespace {

// The SNMP version of a message: SEQUENCE, its length (short or long
// form), then INTEGER of one octet; nothing for anything else.
std::optional<int> message_version(const unsigned char* bytes, std::size_t size)
{
    if (size < 2 || bytes[0] != 0x30)
        return std::nullopt;
    std::size_t at = 2;
    if (bytes[1] & 0x80)
        at += bytes[1] & 0x7F;
    if (at + 3 > size || bytes[at] != 0x02 || bytes[at + 1] != 0x01)
        return std::nullopt;
    return bytes[at + 2];
}

}  // namespace

V1OnlyRelay::V1OnlyRelay(std::uint16_t agent_port) : front_(loopback_udp_socket()), port_(bound_port(front_))
{
    back_ = loopback_udp_socket();
    const sockaddr_in agent = loopback_address(agent_port);
    if (::connect(back_, reinterpret_cast<const sockaddr*>(&agent), sizeof agent) < 0) {
        ::close(front_);
        ::close(back_);
        host_failed("connect");
    }
    server_.start([this] { serve(); });
}

V1OnlyRelay::~V1OnlyRelay()
{
    server_.stop();
    ::close(front_);
    ::close(back_);
}

void V1OnlyRelay::serve()
{
    sockaddr_storage asker{};
    socklen_t asker_size = 0;
    unsigned char buffer[65536];
    for (;;) {
        pollfd ready[] = {{front_, POLLIN, 0}, {back_, POLLIN, 0}, {server_.stop_fd(), POLLIN, 0}};
        if (::poll(ready, 3, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (ready[2].revents)
            return;
        if (ready[0].revents & POLLIN) {
            asker_size = sizeof asker;
            const ssize_t got = ::recvfrom(front_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&asker),
                                           &asker_size);
            if (got > 0 && message_version(buffer, static_cast<std::size_t>(got)) == 0) {
                ++passed_;
                (void)::send(back_, buffer, static_cast<std::size_t>(got), 0);
            } else if (got > 0) {
                ++dropped_;
            }
        }
        if (ready[1].revents & POLLIN) {
            const ssize_t got = ::recv(back_, buffer, sizeof buffer, 0);
            if (got > 0 && asker_size > 0)
                (void)::sendto(front_, buffer, static_cast<std::size_t>(got), 0,
                               reinterpret_cast<const sockaddr*>(&asker), asker_size);
        }
    }
}

SilentAgent::SilentAgent() : fd_(loopback_udp_socket()), port_(bound_port(fd_)) {}

SilentAgent::~SilentAgent() { ::close(fd_); }

}  // namespace qv::test
