#include "support/cups_scheduler.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "support/background_server.h"
#include "support/host_calls.h"
#include "support/loopback_address.h"
#include "support/process.h"

namespace qv::test {

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// How long the scheduler may take to come up, and to go once told to.
constexpr auto kStartLimit = 20s;
constexpr auto kStopLimit = 5s;

// CUPS's programs live in sbin, which a user's PATH may not name.
std::string cups_program(const std::string& name)
{
    for (const char* folder : {"/usr/sbin", "/usr/bin", "/sbin", "/bin"}) {
        const std::string path = std::string(folder) + "/" + name;
        if (::access(path.c_str(), X_OK) == 0)
            return path;
    }
    throw std::runtime_error(name + " is not installed (Debian's cups package has it)");
}

void write_file(const std::string& path, const std::string& text)
{
    std::ofstream out(path);
    out << text;
    if (!out.flush())
        throw std::runtime_error("cannot write " + path);
}

// Where the scheduler keeps its files: all of it inside the directory.
std::string files_configuration(const std::string& directory, DefaultQueueLookup lookup)
{
    // On the local socket cupsd would otherwise take the caller's own user
    // for proof (PeerCred) where a password is asked for.
    const std::string peer_credentials = lookup == DefaultQueueLookup::NeedsPassword ? "PeerCred Off\n" : "";
    return peer_credentials +
           "ServerRoot " + directory + "/etc\n"
           "RequestRoot " + directory + "/spool\n"
           "TempDir " + directory + "/spool/tmp\n"
           "CacheDir " + directory + "/cache\n"
           "StateDir " + directory + "/state\n"
           "AccessLog " + directory + "/log/access_log\n"
           "ErrorLog " + directory + "/log/error_log\n"
           "PageLog " + directory + "/log/page_log\n"
           "SystemGroup root\n";
}

// Only the local socket and a loopback port, no browsing, no web pages, and
// every operation open to whoever can reach them, which only this machine's
// tests can; the default queue's name, if so asked, only to a user with a
// password.
std::string scheduler_configuration(const std::string& socket_path, std::uint16_t loopback_port,
                                    DefaultQueueLookup lookup)
{
    const std::string default_lookup = lookup == DefaultQueueLookup::NeedsPassword
                                           ? "  <Limit CUPS-Get-Default>\n"
                                             "    AuthType Basic\n"
                                             "    Require valid-user\n"
                                             "    Order deny,allow\n"
                                             "  </Limit>\n"
                                           : "";
    return "Listen " + socket_path + "\n"
           "Listen 127.0.0.1:" + std::to_string(loopback_port) + "\n"
           "Browsing Off\n"
           "WebInterface No\n"
           "DefaultAuthType None\n"
           "LogLevel info\n"
           "MaxLogSize 0\n"
           "<Location />\n"
           "  Order allow,deny\n"
           "  Allow all\n"
           "</Location>\n"
           "<Policy default>\n" +
           default_lookup +
           "  <Limit All>\n"
           "    Order deny,allow\n"
           "  </Limit>\n"
           "</Policy>\n";
}

bool answers(const std::string& socket_path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socket_path.c_str(), sizeof address.sun_path - 1);
    const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

bool answers_on(std::uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const sockaddr_in address = loopback_address(port);
    const bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

// A loopback port that no one holds now, for the scheduler to take: below
// the range the host hands out for port 0, so that no other test's
// listener can take it between this look and the scheduler's start.
std::uint16_t free_loopback_port()
{
    constexpr int kFirst = 20000;
    constexpr int kCount = 12000;
    // Schedulers of tests running at once start their look apart.
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    const int start = static_cast<int>((::getpid() * 7919 + now) % kCount);
    for (int step = 0; step < kCount; ++step) {
        const auto port = static_cast<std::uint16_t>(kFirst + (start + step + kCount) % kCount);
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            break;
        const sockaddr_in address = loopback_address(port);
        const bool free = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        if (free)
            return port;
    }
    throw std::runtime_error("no loopback port free for the scheduler");
}

// PCL's type, known by a printer job's first bytes: a reset or a UEL.
constexpr const char* kPclType = "application/vnd.hp-PCL pcl string(0,<1B>E) string(0,<1B>%-12345X)\n";

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            lines.push_back(line);
    return lines;
}

}  // namespace

// In the temporary directory, whose path must be short: a local socket's
// path has room for 107 bytes.
CupsScheduler::CupsScheduler(SchedulerSetup setup)
    : directory_("quorvantelle-cups"), socket_path_(directory_.path() + "/cups.sock")
{
    const DefaultQueueLookup lookup = setup.default_queue_lookup;
    // The backends run as the scheduler's unprivileged user, and must
    // reach the spool below.
    ::chmod(directory_.path().c_str(), 0755);
    // etc/ssl holds the certificate the scheduler makes for TLS.
    for (const char* folder : {"etc", "etc/ssl", "spool", "spool/tmp", "cache", "state", "log"})
        fs::create_directories(directory_.path() + "/" + folder);
    loopback_port_ = free_loopback_port();
    write_file(directory_.path() + "/etc/cups-files.conf", files_configuration(directory_.path(), lookup));
    write_file(directory_.path() + "/etc/cupsd.conf", scheduler_configuration(socket_path_, loopback_port_, lookup));
    if (setup.knows_pcl)
        write_file(directory_.path() + "/etc/pcl.types", kPclType);
    start();
}

void CupsScheduler::start()
{
    try {
        const std::string cupsd = cups_program("cupsd");
        const std::string output = directory_.path() + "/log/cupsd.out";
        const std::string configuration = directory_.path() + "/etc/cupsd.conf";
        const std::string files = directory_.path() + "/etc/cups-files.conf";
        pid_ = start_in_background({cupsd, "-f", "-c", configuration, "-s", files}, output);

        const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
        // Both ways in: a scheduler that could not take its port says so.
        while (!answers(socket_path_) || !answers_on(loopback_port_)) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                throw std::runtime_error("cupsd ended at start (status " + std::to_string(status) + "):\n" +
                                         read_file(output) + error_log());
            }
            if (std::chrono::steady_clock::now() >= deadline)
                throw std::runtime_error("cupsd did not answer on " + socket_path_ + " and 127.0.0.1:" +
                                         std::to_string(loopback_port_) + " within " +
                                         std::to_string(kStartLimit.count()) + " s:\n" + read_file(output) +
                                         error_log());
            std::this_thread::sleep_for(20ms);
        }
    } catch (...) {
        stop();
        throw;
    }
}

CupsScheduler::~CupsScheduler() { stop(); }

void CupsScheduler::stop() noexcept { stop_in_background(pid_, kStopLimit); }

std::string CupsScheduler::printer_uri(const std::string& queue, const std::string& scheme) const
{
    return scheme + "://127.0.0.1:" + std::to_string(loopback_port_) + "/printers/" + queue;
}

std::string CupsScheduler::certificate_path() const
{
    for (const auto& entry : fs::directory_iterator(directory_.path() + "/etc/ssl"))
        if (entry.path().extension() == ".crt")
            return entry.path().string();
    return {};
}

void CupsScheduler::add_printer_lines(const std::string& queue, const std::vector<std::string>& lines)
{
    // The scheduler writes its printers.conf as it stops, and reads it only
    // as it starts.
    stop();
    const std::string path = directory_.path() + "/etc/printers.conf";
    const std::string conf = read_file(path);
    const std::string entry = "<Printer " + queue + ">\n";
    const auto begin = conf.find(entry);
    const auto end = begin == std::string::npos ? begin : conf.find("</Printer>", begin);
    if (end == std::string::npos)
        throw std::runtime_error("no entry for " + queue + " in printers.conf:\n" + conf);
    std::string added;
    for (const std::string& line : lines)
        added += line + "\n";
    write_file(path, conf.substr(0, end) + added + conf.substr(end));
    start();
}

std::vector<std::pair<std::string, std::string>> CupsScheduler::client_environment() const
{
    return {{"CUPS_SERVER", socket_path_}, {"HOME", directory_.path()}};
}

std::string CupsScheduler::run_tool(const std::string& tool, const std::vector<std::string>& arguments) const
{
    ProcessRun run;
    // Through the shell only to join the tool's messages to its output.
    run.arguments = {"-c", "exec \"$0\" \"$@\" 2>&1", cups_program(tool)};
    run.arguments.insert(run.arguments.end(), arguments.begin(), arguments.end());
    run.environment = client_environment();
    run.time_limit = 30s;
    const ProcessResult result = run_process("/bin/sh", run);
    if (result.exit_status != 0) {
        std::string command = tool;
        for (const std::string& argument : arguments)
            command += " " + argument;
        throw std::runtime_error(command + " failed (status " + std::to_string(result.exit_status) +
                                 "): " + result.standard_output + error_log());
    }
    return result.standard_output;
}

void CupsScheduler::add_raw_queue(const std::string& name, const std::string& device_uri) const
{
    // No model: a raw queue, whose jobs go to the device unchanged.
    run_tool("lpadmin", {"-p", name, "-E", "-v", device_uri});
}

std::vector<std::string> CupsScheduler::completed_jobs(const std::string& queue) const
{
    return lines_of(run_tool("lpstat", {"-W", "completed", "-o", queue}));
}

std::vector<std::string> CupsScheduler::pending_jobs(const std::string& queue) const
{
    return lines_of(run_tool("lpstat", {"-W", "not-completed", "-o", queue}));
}

std::string CupsScheduler::error_log() const
{
    return read_file(directory_.path() + "/log/error_log");
}

}  // namespace qv::test
