// The real program under long streams of random keys, with a printer that
// takes everything: on redirected standard input, started again after each
// way out until every byte has been read, and in tmux with random key
// presses. No run may crash, hang or grow, and each ends with one of the
// documented statuses, in a way that fits the key that ended it.

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <stdexcept>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/drained_pty.h"
#include "support/pane_checks.h"
#include "support/process.h"
#include "support/pty_device.h"
#include "support/tmux_session.h"

namespace qv {
namespace {

using namespace std::chrono_literals;

// Printed with every failure: the same seed gives the same keys.
constexpr std::uint32_t kSeed = 20261222;
constexpr std::size_t kStreamBytes = 100'000;
constexpr std::size_t kKeyPresses = 3'000;
// Far above what any run needs, sanitizers included (about 20 MiB).
constexpr long kResidentLimitKib = 256 * 1024;
// What one run of 100 000 keys may add to a run that ends at once.
constexpr long kGrowthLimitKib = 16 * 1024;

// The README's table of exit statuses.
const std::set<int> kDocumentedStatuses{0, 5, 6, 24, 25, 27, 57, 62, 68, 70};

constexpr unsigned char kBreakByte = 3;
constexpr unsigned char kEnterByte = 13;
constexpr unsigned char kEscByte = 27;

std::string seed_note() { return "random seed " + std::to_string(kSeed); }

std::string random_bytes(std::size_t count)
{
    std::mt19937 random(kSeed);
    std::uniform_int_distribution<int> byte(0, 255);
    std::string bytes(count, '\0');
    for (char& c : bytes)
        c = static_cast<char>(byte(random));
    return bytes;
}

// The keys in an anonymous file that every run reads in turn: what one
// run has read moves the shared offset on, and the next starts there.
class KeyFile {
public:
    explicit KeyFile(const std::string& bytes) : fd_(::memfd_create("soak-keys", MFD_CLOEXEC))
    {
        if (fd_ < 0 || ::write(fd_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
            ::lseek(fd_, 0, SEEK_SET) != 0)
            throw std::runtime_error("cannot make the key file");
    }
    ~KeyFile() { ::close(fd_); }
    KeyFile(const KeyFile&) = delete;
    KeyFile& operator=(const KeyFile&) = delete;

    int fd() const { return fd_; }
    std::size_t read_so_far() const { return static_cast<std::size_t>(::lseek(fd_, 0, SEEK_CUR)); }

private:
    int fd_;
};

// How a run on redirected input may end, given the last byte it read:
// Esc at the menu or Ctrl+C in an answer (0), the end of the input at the
// menu (0) or inside an answer (62), a point size too large (6, after
// Enter). The printer takes everything, so no device failure can happen.
bool ending_fits(int status, unsigned char last_byte, bool input_used_up)
{
    switch (status) {
    case 0:
        return input_used_up || last_byte == kEscByte || last_byte == kBreakByte;
    case 62:
        return input_used_up;
    case 6:
        return last_byte == kEnterByte;
    default:
        return false;
    }
}

struct SoakRun {
    test::ProcessResult result;
    std::size_t first_byte = 0;
    std::size_t bytes_read = 0;
};

class RedirectedSoak : public ::testing::Test {
protected:
    // One run from where the key file stands; the screen is a
    // pseudo-terminal or a pipe.
    SoakRun run_once(const KeyFile& keys, bool on_terminal)
    {
        test::ProcessRun run;
        run.standard_input_fd = keys.fd();
        run.time_limit = 20s;
        run.environment = {{"QUORVANTELLE_LPT1", printer_.slave_path()}, {"TERM", "xterm-256color"}};
        if (on_terminal)
            run.standard_output_path = screen_.slave_path();
        SoakRun soak;
        soak.first_byte = keys.read_so_far();
        soak.result = test::run_quorvantelle(run);
        soak.bytes_read = keys.read_so_far() - soak.first_byte;
        return soak;
    }

    test::DrainedPty printer_;
    test::DrainedPty screen_;
};

TEST_F(RedirectedSoak, EveryRunEndsCleanlyUntilAllTheKeysAreRead)
{
    SCOPED_TRACE(seed_note());
    const std::string bytes = random_bytes(kStreamBytes);
    const KeyFile keys(bytes);
    const termios screen_modes = screen_.line_mode();
    std::map<int, int> endings;
    long largest = 0;
    int runs = 0;
    const auto started = std::chrono::steady_clock::now();

    while (keys.read_so_far() < bytes.size()) {
        // Every other run draws on a terminal, the rest write plain text.
        const bool on_terminal = runs % 2 == 1;
        const SoakRun run = run_once(keys, on_terminal);
        ++runs;
        std::ostringstream where;
        where << "run " << runs << " from byte " << run.first_byte << (on_terminal ? ", on a terminal" : ", on a pipe");
        ASSERT_FALSE(run.result.timed_out) << where.str() << ": hung";
        ASSERT_EQ(run.result.signal, 0) << where.str() << ": killed by a signal";
        ASSERT_GT(run.bytes_read, 0u) << where.str() << ": read no key";
        const std::size_t end = run.first_byte + run.bytes_read;
        const auto last = static_cast<unsigned char>(bytes[end - 1]);
        ASSERT_TRUE(kDocumentedStatuses.count(run.result.exit_status)) << where.str() << ": status "
                                                                        << run.result.exit_status;
        EXPECT_TRUE(ending_fits(run.result.exit_status, last, end == bytes.size()))
            << where.str() << ": status " << run.result.exit_status << " after byte " << int{last} << " at "
            << end - 1;
        EXPECT_LT(run.result.max_resident_kib, kResidentLimitKib) << where.str();
        if (on_terminal) {
            EXPECT_TRUE(test::same_modes(screen_.line_mode(), screen_modes))
                << where.str() << ": terminal modes not given back";
        }
        largest = std::max(largest, run.result.max_resident_kib);
        ++endings[run.result.exit_status];
    }

    // The keys did reach the printer and the screen: the soak exercised them.
    EXPECT_GT(printer_.received(), 0u);
    EXPECT_GT(screen_.received(), 0u);
    std::ostringstream summary;
    summary << runs << " runs in "
            << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count()
            << " ms, largest resident set " << largest << " KiB, statuses:";
    for (const auto& [status, count] : endings)
        summary << " " << status << " x" << count;
    RecordProperty("soak", summary.str());
    std::cout << summary.str() << "\n";
}

TEST_F(RedirectedSoak, OneLongRunDoesNotGrow)
{
    SCOPED_TRACE(seed_note());
    // Without Esc and Ctrl+C nothing but the end of the input ends the run.
    std::string bytes = random_bytes(kStreamBytes);
    std::erase_if(bytes, [](char c) {
        return static_cast<unsigned char>(c) == kEscByte || static_cast<unsigned char>(c) == kBreakByte;
    });
    const KeyFile short_keys(std::string(1, static_cast<char>(kEscByte)));
    const SoakRun baseline = run_once(short_keys, true);
    ASSERT_EQ(baseline.result.exit_status, 0);

    const KeyFile keys(bytes);
    const SoakRun run = run_once(keys, true);
    ASSERT_FALSE(run.result.timed_out) << "hung";
    EXPECT_EQ(run.bytes_read, bytes.size());
    EXPECT_TRUE(run.result.exit_status == 0 || run.result.exit_status == 62) << run.result.exit_status;
    EXPECT_LT(run.result.max_resident_kib - baseline.result.max_resident_kib, kGrowthLimitKib)
        << "from " << baseline.result.max_resident_kib << " KiB to " << run.result.max_resident_kib << " KiB";
}

// tmux's names for the keys a user may press, Esc and Ctrl+C aside.
std::vector<std::string> pressable_keys()
{
    std::vector<std::string> keys;
    for (char c = 'a'; c <= 'z'; ++c) {
        keys.emplace_back(1, c);
        keys.emplace_back(1, static_cast<char>(c - 'a' + 'A'));
        keys.push_back(std::string("M-") + c);
        if (c != 'c')
            keys.push_back(std::string("C-") + c);
    }
    for (char c = '0'; c <= '9'; ++c) {
        keys.emplace_back(1, c);
        keys.emplace_back(1, c);
        keys.push_back(std::string("M-") + c);
    }
    for (const char* modifier : {"", "S-", "C-", "M-"}) {
        for (int f = 1; f <= 12; ++f)
            keys.push_back(std::string(modifier) + "F" + std::to_string(f));
        for (const char* name : {"Up", "Down", "Left", "Right", "Home", "End", "IC", "DC", "PPage", "NPage"})
            keys.push_back(std::string(modifier) + name);
    }
    for (const char* name : {"Enter", "BSpace", "Tab", "BTab", "Space", ".", ",", "&", "%", "#", "!", "+", "="})
        keys.emplace_back(name);
    return keys;
}

// Random key presses in groups sent together. Esc, Ctrl+C, Enter and the
// digits are drawn more often than other keys, so that answers are
// finished as well as refused, and runs end at the menu as well as in an
// answer.
std::vector<std::vector<std::string>> random_key_batches(std::size_t count, std::size_t batch)
{
    const std::vector<std::string> keys = pressable_keys();
    std::mt19937 random(kSeed);
    std::uniform_int_distribution<std::size_t> any(0, keys.size() - 1);
    std::uniform_int_distribution<int> percent(0, 99);
    std::vector<std::vector<std::string>> batches;
    for (std::size_t sent = 0; sent < count; ++sent) {
        if (sent % batch == 0)
            batches.emplace_back();
        const int draw = percent(random);
        if (draw < 4)
            batches.back().emplace_back("Escape");
        else if (draw < 5)
            batches.back().emplace_back("C-c");
        else if (draw < 13)
            batches.back().emplace_back("Enter");
        else if (draw < 28)
            batches.back().emplace_back(1, static_cast<char>('0' + draw % 10));
        else
            batches.back().push_back(keys[any(random)]);
    }
    return batches;
}

// The pane's terminal, seen from outside: how many typed bytes wait unread.
class PaneInput {
public:
    explicit PaneInput(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC))
    {
        if (fd_ < 0)
            throw std::runtime_error("cannot open " + path);
    }
    ~PaneInput() { ::close(fd_); }
    PaneInput(const PaneInput&) = delete;
    PaneInput& operator=(const PaneInput&) = delete;

    int waiting() const
    {
        int count = 0;
        return ::ioctl(fd_, FIONREAD, &count) == 0 ? count : -1;
    }

private:
    int fd_;
};

// The largest resident set the process has had so far (VmHWM), in KiB;
// -1 when it cannot be read.
long peak_resident_kib(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("VmHWM:"))
            return std::stol(line.substr(6));
    return -1;
}

class TmuxSoak : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::PaneRun run;
        run.program = QUORVANTELLE_BINARY;
        run.environment = {{"QUORVANTELLE_LPT1", printer_.slave_path()}};
        // Between runs keys wait in the terminal, unread and unechoed.
        run.stty_settings = "raw -echo";
        run.restartable = true;
        pane_ = std::make_unique<test::TmuxSession>(run);
        ASSERT_TRUE(pane_->wait_for_screen([](const auto& lines) { return test::shows_menu(lines); }).first);
        input_ = std::make_unique<PaneInput>(pane_->display("#{pane_tty}"));
    }

    // After each run: a documented status, the terminal as it was, and
    // the last screen of that way out.
    void check_run(int status)
    {
        ++runs_;
        ++endings_[status];
        SCOPED_TRACE("run " + std::to_string(runs_));
        EXPECT_TRUE(kDocumentedStatuses.count(status)) << "status " << status;
        EXPECT_FALSE(pane_->modes_before().empty());
        EXPECT_EQ(pane_->modes_after(), pane_->modes_before());
        // Cursor shown, auto-wrap on, no insert, keypad, origin or
        // alternate-screen mode left behind.
        EXPECT_EQ(pane_->display("#{cursor_flag} #{wrap_flag} #{insert_flag} #{keypad_cursor_flag} #{keypad_flag} "
                                 "#{origin_flag} #{alternate_on}"),
                  "1 1 0 0 0 0 0");
        const std::vector<std::string> lines = pane_->capture();
        ASSERT_EQ(lines.size(), 25u);
        if (status == 0) {
            const bool cleared = std::all_of(lines.begin(), lines.end(),
                                             [](const std::string& line) { return test::trimmed(line).empty(); });
            const bool broke = test::shows_text(lines, "*Break*");
            EXPECT_TRUE((cleared && pane_->display("#{cursor_x} #{cursor_y}") == "0 0") || broke)
                << "neither the Esc exit nor a Break";
        }
        if (status == 6) {
            EXPECT_TRUE(test::shows_text(lines, "Overflow in module QUORVANT")) << test::joined(lines);
        }
    }

    // Checks a run that has ended and starts the next; false when none has.
    bool restart_if_ended()
    {
        const auto status = pane_->wait_for_exit(0ms);
        if (!status)
            return false;
        check_run(*status);
        pane_->restart();
        return true;
    }

    test::DrainedPty printer_;
    std::unique_ptr<test::TmuxSession> pane_;
    std::unique_ptr<PaneInput> input_;
    int runs_ = 0;
    std::map<int, int> endings_;
};

TEST_F(TmuxSoak, RandomKeyPressesNeverCrashOrHangAndEveryRunGivesTheTerminalBack)
{
    SCOPED_TRACE(seed_note());
    const auto started = std::chrono::steady_clock::now();
    const auto batches = random_key_batches(kKeyPresses, 40);
    for (std::size_t batch = 0; batch < batches.size(); ++batch) {
        SCOPED_TRACE("key batch " + std::to_string(batch));
        pane_->send_keys(batches[batch]);
        // tmux passes the keys on to the terminal a moment after it answers.
        std::this_thread::sleep_for(10ms);
        // Every key is read before the next batch goes: a run that stops
        // reading without ending has hung.
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        for (;;) {
            if (restart_if_ended())
                continue;
            if (input_->waiting() == 0)
                break;
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the program stopped reading its keys";
            std::this_thread::sleep_for(10ms);
        }
        if (HasFatalFailure())
            return;
    }

    // The run that took the last keys has not grown without bound.
    const auto pid = pane_->program_pid();
    ASSERT_TRUE(pid);
    const long peak = peak_resident_kib(*pid);
    ASSERT_GT(peak, 0) << "no VmHWM for the program";
    EXPECT_LT(peak, kResidentLimitKib) << "KiB at its peak";

    // The last run ends by Ctrl+C in an answer or Esc at the menu (the
    // keys may land in a failure report's pause: then again).
    bool ended = false;
    for (int attempt = 0; attempt < 5 && !ended; ++attempt) {
        pane_->send_keys({"C-c", "Escape"});
        if (const auto status = pane_->wait_for_exit(3s)) {
            check_run(*status);
            ended = true;
        }
    }
    EXPECT_TRUE(ended) << "the last run did not end";
    EXPECT_GT(printer_.received(), 0u);
    EXPECT_GT(runs_, 1);

    std::ostringstream summary;
    summary << kKeyPresses << " key presses, " << runs_ << " runs in "
            << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count()
            << " ms, statuses:";
    for (const auto& [status, count] : endings_)
        summary << " " << status << " x" << count;
    RecordProperty("soak", summary.str());
    std::cout << summary.str() << "\n";
}

}  // namespace
}  // namespace qv
