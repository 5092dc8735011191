#include "support/pjl_printer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <stdexcept>
#include <utility>

#include "support/host_calls.h"
#include "support/pty_device.h"
#include "support/tcp_listener.h"

namespace qv::test {

namespace {

constexpr std::string_view kExit = "\x1B%-12345X";

std::string upper(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string answer(std::string_view command, std::string_view body)
{
    return std::string(command) + "\r\n" + std::string(body) + "\f";
}

void set_non_blocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

// Where a conversation is held, and who hears of it.
struct Conversation {
    int fd;
    int stop_fd;
    // Readable once another host waits to connect: a connection kept open
    // after its data ended is over then. -1 for none.
    int next_fd = -1;
    PjlPrinterModel& model;
    std::mutex& mutex;
    std::function<void(std::string_view)> on_received;  // called under the lock
    std::function<void()> on_end_of_data = [] {};
    // Once the other side's data has ended, a NUL this often while the
    // model has nothing to say: a host that has closed its end answers it
    // with a reset, which ends the conversation then. Zero for none.
    std::chrono::milliseconds nudge{0};
};

// Talks on fd until the other side ends, the model hangs up, the next host
// comes or stop_fd becomes readable: what comes in goes to the model, then
// to on_received, what the model says goes out without ever blocking the
// loop. At the end of the other side's data what the model says then goes
// out whole, and the conversation ends, unless the model keeps the
// connection open (it talks on, or it says nothing and waits).
void converse(const Conversation& talk)
{
    // A host that has gone while the printer talks must not end the test
    // with SIGPIPE.
    struct stat kind {};
    const bool socket = ::fstat(talk.fd, &kind) == 0 && S_ISSOCK(kind.st_mode);
    std::string pending;
    bool data_ended = false;
    bool closing = false;  // once what is still to say has gone out
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        bool endless = false;
        bool ends = false;
        int wait_ms = -1;  // until something happens
        {
            const std::lock_guard lock(talk.mutex);
            endless = talk.model.talks_endlessly();
            pending += talk.model.due_answers(now);
            const auto due = talk.model.next_due();
            ends = (closing || talk.model.hangs_up()) && !due;
            if (due)
                wait_ms = std::max(0, static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(*due - now).count()));
        }
        if (ends && pending.empty())
            return;
        const bool nudging = data_ended && talk.nudge > std::chrono::milliseconds::zero() && pending.empty();
        if (nudging)
            wait_ms = wait_ms < 0 ? static_cast<int>(talk.nudge.count())
                                  : std::min(wait_ms, static_cast<int>(talk.nudge.count()));
        short events = data_ended ? 0 : POLLIN;
        if (!pending.empty() || endless)
            events |= POLLOUT;
        pollfd entries[3] = {{talk.stop_fd, POLLIN, 0}, {talk.fd, events, 0}, {data_ended ? talk.next_fd : -1, POLLIN, 0}};
        const int polled = ::poll(entries, 3, wait_ms);
        if (polled < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (polled == 0 && nudging) {
            pending.push_back('\0');
            continue;
        }
        if (entries[0].revents || entries[2].revents)
            return;
        const short ready = entries[1].revents;
        if (ready & POLLIN) {
            char chunk[4096];
            const ssize_t got = ::read(talk.fd, chunk, sizeof chunk);
            if (got > 0) {
                const std::string_view bytes(chunk, static_cast<std::size_t>(got));
                const std::lock_guard lock(talk.mutex);
                pending += talk.model.take(bytes);
                talk.on_received(bytes);
            } else if (got == 0) {
                data_ended = true;
                closing = [&] {
                    const std::lock_guard lock(talk.mutex);
                    pending += talk.model.take_end_of_data();
                    return !talk.model.keeps_connection_after_data();
                }();
                talk.on_end_of_data();
            } else if (errno != EINTR && errno != EAGAIN) {
                return;
            }
        } else if (ready & (POLLHUP | POLLERR)) {
            return;
        }
        if (ready & POLLOUT) {
            if (pending.empty() && endless)
                pending.assign(4096, 'x');
            const ssize_t put = socket ? ::send(talk.fd, pending.data(), pending.size(), MSG_NOSIGNAL)
                                       : ::write(talk.fd, pending.data(), pending.size());
            if (put > 0)
                pending.erase(0, static_cast<std::size_t>(put));
            else if (put < 0 && errno != EINTR && errno != EAGAIN)
                return;
        }
    }
}

}  // namespace

std::map<std::string, std::string> factory_defaults()
{
    return {{"ORIENTATION", "PORTRAIT"}, {"DUPLEX", "OFF"}, {"BINDING", "LONGEDGE"}, {"PAPER", "LETTER"}, {"COPIES", "1"}};
}

PjlPrinterModel::PjlPrinterModel(PjlBehaviour behaviour, std::map<std::string, std::string> defaults)
    : behaviour_(behaviour), defaults_(std::move(defaults))
{
}

bool PjlPrinterModel::hangs_up() const
{
    const bool hangs_up_at_end =
        behaviour_ == PjlBehaviour::EchoThenHangsUp || behaviour_ == PjlBehaviour::HangsUpWithoutAWord;
    return hangs_up_at_end && jobs_ended() >= 1;
}

std::string PjlPrinterModel::take_end_of_data() { return std::exchange(kept_to_end_, {}); }

bool PjlPrinterModel::keeps_connection_after_data() const
{
    return behaviour_ == PjlBehaviour::Silent || endless_;
}

std::string PjlPrinterModel::take(std::string_view bytes)
{
    std::string said;
    const auto answered = [&] {
        std::string answer = answer_line(line_);
        // Nothing overtakes an answer held back.
        said += held_.empty() ? answer : held_back(std::move(answer), held_.back().first);
        line_.clear();
    };
    for (const char c : bytes) {
        if (c == '\n') {
            if (!line_.empty() && line_.back() == '\r')
                line_.pop_back();
            answered();
            continue;
        }
        line_ += c;
        if (line_.ends_with(kExit)) {
            line_.erase(line_.size() - kExit.size());
            ++exits_seen_;
            if (!line_.empty())
                answered();
            line_.clear();
        }
    }
    if (behaviour_ == PjlBehaviour::AnswersAtEndOfData) {
        kept_to_end_ += said;
        return {};
    }
    return said;
}

std::string PjlPrinterModel::held_back(std::string said, std::chrono::steady_clock::time_point due)
{
    if (!said.empty())
        held_.emplace_back(due, std::move(said));
    return {};
}

std::string PjlPrinterModel::due_answers(std::chrono::steady_clock::time_point now)
{
    std::string due;
    while (!held_.empty() && held_.front().first <= now) {
        due += held_.front().second;
        held_.pop_front();
    }
    return due;
}

std::optional<std::chrono::steady_clock::time_point> PjlPrinterModel::next_due() const
{
    if (held_.empty())
        return std::nullopt;
    return held_.front().first;
}

std::string PjlPrinterModel::answer_line(const std::string& line)
{
    const std::string command = upper(line);
    if (behaviour_ == PjlBehaviour::Silent || behaviour_ == PjlBehaviour::HangsUpWithoutAWord || endless_)
        return {};
    const bool unknown = behaviour_ == PjlBehaviour::Unknown;
    const bool stopped = behaviour_ == PjlBehaviour::HalfThenStops && echoed_;
    if (command.starts_with("@PJL ECHO")) {
        std::string said;
        if (behaviour_ == PjlBehaviour::OldAnswersFirst)
            said = answer("@PJL INFO ID", "\"Someone Else's Printer\"\r\n") +
                   answer("@PJL USTATUS DEVICE", "CODE=40021\r\nDISPLAY=\"TRAY 2 OPEN\"\r\nONLINE=FALSE\r\n");
        echoed_ = true;
        endless_ = behaviour_ == PjlBehaviour::Endless;
        return said + before_echo_ + answer(line, "");
    }
    if (behaviour_ == PjlBehaviour::EchoThenHangsUp)
        return {};
    if (command == "@PJL INFO ID") {
        const std::string_view id = behaviour_ == PjlBehaviour::ControlsInId ? kHostileId
                                    : behaviour_ == PjlBehaviour::Utf8Id    ? kUtf8Id
                                                                            : kPrinterId;
        return answer(line, unknown ? "?\r\n" : "\"" + std::string(id) + "\"\r\n");
    }
    if (stopped)
        return {};
    if (command == "@PJL INFO STATUS") {
        if (unknown)
            return answer(line, "?\r\n");
        const bool mixed = behaviour_ == PjlBehaviour::MixedCase;
        return answer(line, std::string("CODE=10001\r\nDISPLAY=\"00 READY\"\r\nONLINE=") + (mixed ? "True" : "TRUE") +
                                "\r\n");
    }
    if (command == "@PJL INFO PAGECOUNT") {
        if (unknown)
            return answer(line, "?\r\n");
        if (behaviour_ == PjlBehaviour::BarePageCount)
            return answer(line, std::string(kPageCount) + "\r\n");
        return answer(line, "PAGECOUNT=" + std::string(kPageCount) + "\r\n");
    }
    if (command.starts_with("@PJL DEFAULT ")) {
        const std::string setting = command.substr(13);
        const auto equals = setting.find('=');
        if (equals != std::string::npos && behaviour_ != PjlBehaviour::KeepsOwnValue)
            defaults_[setting.substr(0, equals)] = setting.substr(equals + 1);
        return {};
    }
    if (command.starts_with("@PJL DINQUIRE ")) {
        const auto kept = defaults_.find(command.substr(14));
        std::string said = unknown || kept == defaults_.end() ? answer(line, "\"?\"\r\n")
                                                              : answer(line, kept->second + "\r\n");
        if (dinquire_delay_ > std::chrono::milliseconds::zero())
            return held_back(std::move(said), std::chrono::steady_clock::now() + dinquire_delay_);
        return said;
    }
    return {};
}

PjlNetworkPrinter::PjlNetworkPrinter(PjlBehaviour behaviour, int family) : behaviour_(behaviour), family_(family)
{
    listen_fd_ = bound_socket(family, port_);
    if (::listen(listen_fd_, 4) != 0) {
        ::close(listen_fd_);
        host_failed("listen");
    }
    server_.start([this] { serve(); });
}

PjlNetworkPrinter::~PjlNetworkPrinter()
{
    server_.stop();
    ::close(listen_fd_);
}

std::string PjlNetworkPrinter::uri() const
{
    return std::string("socket://") + (family_ == AF_INET6 ? "[::1]" : "127.0.0.1") + ":" + std::to_string(port_);
}

std::vector<std::string> PjlNetworkPrinter::jobs(std::size_t count, std::chrono::milliseconds limit)
{
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, limit, [&] { return jobs_.size() >= count; });
    return jobs_;
}

bool all_open_at_once(const std::vector<ConnectionSpan>& spans)
{
    if (spans.empty())
        return false;
    // Open together when the last to be accepted came before the first to end.
    const auto last_accepted = std::max_element(spans.begin(), spans.end(), [](const auto& a, const auto& b) {
        return a.accepted < b.accepted;
    })->accepted;
    const auto first_ended = std::min_element(spans.begin(), spans.end(), [](const auto& a, const auto& b) {
        return a.ended < b.ended;
    })->ended;
    return last_accepted < first_ended;
}

std::vector<ConnectionSpan> PjlNetworkPrinter::connections(std::size_t count, std::chrono::milliseconds limit)
{
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, limit, [&] { return connections_.size() >= count; });
    return connections_;
}

std::map<std::string, std::string> PjlNetworkPrinter::defaults() const
{
    const std::lock_guard lock(mutex_);
    return defaults_;
}

void PjlNetworkPrinter::nudge_after_data(std::chrono::milliseconds every)
{
    const std::lock_guard lock(mutex_);
    nudge_ = every;
}

void PjlNetworkPrinter::say_before_echo(std::string bytes)
{
    const std::lock_guard lock(mutex_);
    before_echo_ = std::move(bytes);
}

void PjlNetworkPrinter::serve()
{
    // The defaults outlive a connection, as in the printer's own memory.
    std::map<std::string, std::string> kept = factory_defaults();
    {
        const std::lock_guard lock(mutex_);
        defaults_ = kept;
    }
    for (;;) {
        pollfd entries[2] = {{server_.stop_fd(), POLLIN, 0}, {listen_fd_, POLLIN, 0}};
        if (::poll(entries, 2, -1) < 0 && errno == EINTR)
            continue;
        if (entries[0].revents)
            return;
        const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0)
            continue;
        const auto accepted = std::chrono::steady_clock::now();
        PjlPrinterModel model(behaviour_, kept);
        const int taken_before = [&] {
            const std::lock_guard lock(mutex_);
            model.say_before_echo(before_echo_);
            model.delay_dinquire_answers(dinquire_delay_);
            return jobs_taken_;
        }();
        const auto nudge = [&] {
            const std::lock_guard lock(mutex_);
            return nudge_;
        }();
        std::string bytes;
        std::mutex model_mutex;
        bool recorded = false;
        // The job is whole once its data has ended, whether or not the
        // printer then keeps the connection open.
        const auto record = [&] {
            if (recorded)
                return;
            recorded = true;
            kept = model.defaults();
            {
                const std::lock_guard lock(mutex_);
                jobs_.push_back(bytes);
                defaults_ = kept;
            }
            changed_.notify_all();
        };
        const bool stopped = [&] {
            // Each DEFAULT is kept as the printer takes it, before it can
            // answer the DINQUIRE after it: the program may say "saved" and
            // the test look while the connection is still open.
            converse({fd, server_.stop_fd(), listen_fd_, model, model_mutex,
                      [&](std::string_view got) {
                          bytes += got;
                          {
                              const std::lock_guard lock(mutex_);
                              defaults_ = model.defaults();
                              jobs_taken_ = taken_before + model.jobs_ended();
                          }
                          changed_.notify_all();
                      },
                      record, nudge});
            pollfd stop{server_.stop_fd(), POLLIN, 0};
            return ::poll(&stop, 1, 0) > 0;
        }();
        ::close(fd);
        record();
        {
            const std::lock_guard lock(mutex_);
            connections_.push_back({accepted, std::chrono::steady_clock::now()});
        }
        changed_.notify_all();
        if (stopped)
            return;
    }
}

PjlPtyPrinter::PjlPtyPrinter(PjlBehaviour behaviour, PtyModes modes) : model_(behaviour)
{
    PtyPair pty = modes == PtyModes::Raw ? open_raw_pty() : open_pty();
    master_ = pty.master;
    slave_ = pty.slave;
    slave_path_ = std::move(pty.slave_path);
    set_non_blocking(master_);
    server_.start([this] { serve(); });
}

PjlPtyPrinter::~PjlPtyPrinter()
{
    server_.stop();
    for (const int fd : {slave_, master_})
        if (fd >= 0)
            ::close(fd);
}

void PjlPtyPrinter::serve()
{
    converse({master_, server_.stop_fd(), -1, model_, mutex_, [this](std::string_view got) {
                  received_ += got;
                  changed_.notify_all();
              }});
    const bool hangs_up = [this] {
        const std::lock_guard lock(mutex_);
        return model_.hangs_up();
    }();
    if (!hangs_up)
        return;
    // A hang-up throws away what the device has not read yet: what was
    // said is left to be read first (within a bound, for a device nobody
    // reads), then the master side closes and the device hangs up.
    for (int look = 0; look < 100; ++look) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        int unread = 0;
        if (::ioctl(slave_, FIONREAD, &unread) != 0 || unread == 0)
            break;
    }
    ::close(master_);
    master_ = -1;
}

std::string PjlPtyPrinter::received() const
{
    const std::lock_guard lock(mutex_);
    return received_;
}

std::string PjlPtyPrinter::received_at_least(std::size_t count, std::chrono::milliseconds limit)
{
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, limit, [&] { return received_.size() >= count; });
    return received_;
}

int PjlNetworkPrinter::wait_for_jobs(int count, std::chrono::milliseconds limit)
{
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, limit, [&] { return jobs_taken_ >= count; });
    return jobs_taken_;
}

termios PjlPtyPrinter::line_mode() const
{
    termios mode{};
    if (::tcgetattr(slave_, &mode) != 0)
        throw std::runtime_error("tcgetattr " + slave_path_);
    return mode;
}

bool PjlPtyPrinter::is_exclusive() const
{
    int exclusive = 0;
    if (::ioctl(slave_, TIOCGEXCL, &exclusive) != 0)
        throw std::runtime_error("TIOCGEXCL " + slave_path_);
    return exclusive != 0;
}

int PjlPtyPrinter::wait_for_jobs(int count, std::chrono::milliseconds limit)
{
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, limit, [&] { return model_.jobs_ended() >= count; });
    return model_.jobs_ended();
}

std::map<std::string, std::string> PjlPtyPrinter::defaults() const
{
    const std::lock_guard lock(mutex_);
    return model_.defaults();
}

void PjlNetworkPrinter::delay_dinquire_answers(std::chrono::milliseconds delay)
{
    const std::lock_guard lock(mutex_);
    dinquire_delay_ = delay;
}

void PjlPtyPrinter::delay_dinquire_answers(std::chrono::milliseconds delay)
{
    const std::lock_guard lock(mutex_);
    model_.delay_dinquire_answers(delay);
}

void PjlPtyPrinter::say_before_echo(std::string bytes)
{
    const std::lock_guard lock(mutex_);
    model_.say_before_echo(std::move(bytes));
}

void PjlPtyPrinter::say_now(std::string_view bytes)
{
    // A few bytes, far below what the terminal's input queue holds.
    while (!bytes.empty()) {
        const ssize_t put = ::write(master_, bytes.data(), bytes.size());
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            host_failed("write to the printer's pseudo-terminal");
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
}

}  // namespace qv::test
