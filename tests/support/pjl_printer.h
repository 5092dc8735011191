// A PJL printer of the tests' own: it reads the jobs it is given line by
// line, as a printer does, and answers ECHO, INFO ID, INFO STATUS, INFO
// PAGECOUNT and DINQUIRE, keeping what DEFAULT sets. It talks on a
// loopback TCP port (a network printer) or on the master side of a
// pseudo-terminal (a printer device or a serial port).
#pragma once

#include <sys/socket.h>
#include <termios.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/pty_device.h"
#include "support/stoppable_thread.h"

namespace qv::test {

enum class PjlBehaviour {
    Answers,          // every question answered, page count as PAGECOUNT=n
    OldAnswersFirst,  // an old INFO ID answer and a USTATUS come before ours
    BarePageCount,    // the page count as a bare number
    Unknown,          // "?" to every question after the echo
    Silent,           // never says anything
    HalfThenStops,    // the echo and the ID, then nothing more
    Endless,          // the echo, then bytes without a form feed for ever
    ControlsInId,     // escape sequences and control characters in its ID
    Utf8Id,           // UTF-8 in its ID: letters, a C1 control, a broken sequence
    KeepsOwnValue,    // takes no DEFAULT: DINQUIRE gives what it had
    MixedCase,        // its values in mixed case, as ONLINE=True
    // Ends the conversation once the job has come whole: a network printer
    // closes the connection, a printer on a pseudo-terminal hangs it up.
    EchoThenHangsUp,     // the echo alone, then the end
    HangsUpWithoutAWord, // nothing at all, then the end
    // Says nothing until the host has closed its sending side (the end of
    // the job's data, on a network printer), then answers every question.
    AnswersAtEndOfData,
};

// The printer's ID in the ControlsInId case: it clears a screen, rings
// the bell and sets a colour through a C1 CSI.
inline constexpr std::string_view kHostileId = "Laser\x1B[2J\x07Jet\x9B" "31m 4";
inline constexpr std::string_view kPrinterId = "HP LaserJet 4";
// The printer's ID in the Utf8Id case.
inline constexpr std::string_view kUtf8Id = "Drucker Gr\xC3\xB6\xC3\x9F" "e \xC2\x9B" "2J \xC3(";
inline constexpr std::string_view kPageCount = "1234";

// What the printer does with the bytes it is given; no descriptor in it.
// The user defaults a printer comes with: ORIENTATION, DUPLEX, BINDING,
// PAPER and COPIES.
std::map<std::string, std::string> factory_defaults();

class PjlPrinterModel {
public:
    explicit PjlPrinterModel(PjlBehaviour behaviour,
                             std::map<std::string, std::string> defaults = factory_defaults());

    // Takes bytes from the host; returns what the printer says back now.
    std::string take(std::string_view bytes);
    // Bytes said just before the echo's answer, on its line: a job's
    // leftover, NULs after a power-up.
    void say_before_echo(std::string bytes) { before_echo_ = std::move(bytes); }
    // Each DINQUIRE answered this long after its line came, as a printer
    // busy with its memory: the echo's answer comes well before. What
    // follows a held answer waits behind it.
    void delay_dinquire_answers(std::chrono::milliseconds delay) { dinquire_delay_ = delay; }
    // The held answers due by `now`, in order, and when the next one is.
    std::string due_answers(std::chrono::steady_clock::time_point now);
    std::optional<std::chrono::steady_clock::time_point> next_due() const;
    // The echo has been answered and the behaviour is to talk on for ever.
    bool talks_endlessly() const { return endless_; }
    // The behaviour is to end the conversation now, once what it said has
    // gone out.
    bool hangs_up() const;
    // What the printer says back when the host's data has ended.
    std::string take_end_of_data();
    // Whether the connection stays open once the host's data has ended: a
    // printer that never answers waits on, one that talks on does so.
    bool keeps_connection_after_data() const;
    // Every job that has both its UELs.
    int jobs_ended() const { return exits_seen_ / 2; }
    // The user defaults as they stand.
    const std::map<std::string, std::string>& defaults() const { return defaults_; }

private:
    std::string answer_line(const std::string& line);
    std::string held_back(std::string said, std::chrono::steady_clock::time_point due);

    PjlBehaviour behaviour_;
    std::string line_;
    int exits_seen_ = 0;
    bool echoed_ = false;
    std::string kept_to_end_;  // answers kept back until the end of the data
    bool endless_ = false;
    std::string before_echo_;
    std::chrono::milliseconds dinquire_delay_{0};
    std::deque<std::pair<std::chrono::steady_clock::time_point, std::string>> held_;
    std::map<std::string, std::string> defaults_;
};

// When one connection to the printer was accepted, and when it ended.
struct ConnectionSpan {
    std::chrono::steady_clock::time_point accepted;
    std::chrono::steady_clock::time_point ended;
};

// Whether every one of the connections was open at one same moment.
bool all_open_at_once(const std::vector<ConnectionSpan>& spans);

// The printer on 127.0.0.1 or ::1: one connection at a time, each answered
// as it comes and read until the host closes it.
class PjlNetworkPrinter {
public:
    explicit PjlNetworkPrinter(PjlBehaviour behaviour, int family = AF_INET);
    ~PjlNetworkPrinter();

    PjlNetworkPrinter(const PjlNetworkPrinter&) = delete;
    PjlNetworkPrinter& operator=(const PjlNetworkPrinter&) = delete;

    // "socket://127.0.0.1:PORT".
    std::string uri() const;
    // The bytes of each connection that has ended: waits until there are
    // `count` of them or the limit passes.
    std::vector<std::string> jobs(std::size_t count, std::chrono::milliseconds limit);
    // Waits until `count` jobs have come whole, on connections that are
    // still open too, or the limit passes; their count.
    int wait_for_jobs(int count, std::chrono::milliseconds limit);
    std::map<std::string, std::string> defaults() const;
    // The connections that have ended, in order: waits until there are
    // `count` of them or the limit passes.
    std::vector<ConnectionSpan> connections(std::size_t count, std::chrono::milliseconds limit);
    // On every connection from now, as PjlPrinterModel::say_before_echo.
    void say_before_echo(std::string bytes);
    // On every connection from now, as PjlPrinterModel::delay_dinquire_answers.
    void delay_dinquire_answers(std::chrono::milliseconds delay);
    // On every connection from now: once the host's data has ended, a NUL
    // (which comes before any echo, so no answer) this often while the
    // printer has nothing to say. A host that has closed its end answers
    // it with a reset, so the connection's end is known within `every`
    // even of a printer that never answers.
    void nudge_after_data(std::chrono::milliseconds every);

private:
    void serve();

    PjlBehaviour behaviour_;
    std::chrono::milliseconds nudge_{0};
    std::string before_echo_;
    std::chrono::milliseconds dinquire_delay_{0};
    int family_;
    int listen_fd_ = -1;
    std::uint16_t port_ = 0;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> jobs_;
    std::vector<ConnectionSpan> connections_;
    int jobs_taken_ = 0;
    std::map<std::string, std::string> defaults_;
    StoppableThread server_;
};

// The printer on the master side of a pseudo-terminal (raw unless told),
// whose slave is the device the program opens. It keeps its defaults
// across jobs.
class PjlPtyPrinter {
public:
    explicit PjlPtyPrinter(PjlBehaviour behaviour, PtyModes modes = PtyModes::Raw);
    ~PjlPtyPrinter();

    PjlPtyPrinter(const PjlPtyPrinter&) = delete;
    PjlPtyPrinter& operator=(const PjlPtyPrinter&) = delete;

    const std::string& slave_path() const { return slave_path_; }
    // Everything the device has been given so far.
    std::string received() const;
    // The same, once at least count bytes have come or the limit passes.
    std::string received_at_least(std::size_t count, std::chrono::milliseconds limit);
    // Waits until `count` jobs have ended or the limit passes; their count.
    int wait_for_jobs(int count, std::chrono::milliseconds limit);
    std::map<std::string, std::string> defaults() const;
    // As PjlPrinterModel::say_before_echo.
    void say_before_echo(std::string bytes);
    // As PjlPrinterModel::delay_dinquire_answers.
    void delay_dinquire_answers(std::chrono::milliseconds delay);
    // Bytes the printer sends now, unasked: they wait in the device for
    // whoever reads it next.
    void say_now(std::string_view bytes);
    // The device's line settings and whether it is in exclusive use.
    termios line_mode() const;
    bool is_exclusive() const;

private:
    void serve();

    int master_ = -1;
    int slave_ = -1;  // held, so the terminal keeps its modes between openings
    std::string slave_path_;
    PjlPrinterModel model_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::string received_;
    StoppableThread server_;
};

}  // namespace qv::test
