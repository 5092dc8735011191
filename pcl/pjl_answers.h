// What a printer says back to a PJL job, read from the bytes as they come.
// The reader is fed, it never reads: the host hands it whatever the port
// gave, and the reader keeps only our own answers, within fixed bounds.
//
// Every answer begins with its command line and ends with a form feed.
// Everything before the answer to our own ECHO is someone else's (an old
// answer, an unsolicited USTATUS, a job's leftover bytes on the echo's own
// line) and is read past, never kept.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// Bytes kept of one line; the rest of a longer line is dropped.
inline constexpr std::size_t kMaxPjlLine = 256;
// Lines kept of one answer, its command line not counted.
inline constexpr std::size_t kMaxPjlAnswerLines = 16;
// Answers kept after the echo.
inline constexpr std::size_t kMaxPjlAnswers = 32;
// Bytes read in all: a printer that talks on and on is not listened to
// past this, and a stream without form feeds never grows what is held.
inline constexpr std::size_t kMaxPjlBytes = 64 * 1024;
// Characters kept of one value, as the report shows it.
inline constexpr std::size_t kMaxPjlValue = 128;

struct PjlAnswer {
    std::string command;             // its first line, as the printer wrote it (the echo's from its "@",
                                     // blanks run together)
    std::vector<std::string> lines;  // the lines after it, without CR
    bool operator==(const PjlAnswer&) const = default;
};

class PjlAnswerReader {
public:
    // token: the text our job's ECHO carries.
    explicit PjlAnswerReader(std::string_view token);

    // Takes the next bytes from the printer; once full(), takes no more.
    void feed(std::string_view bytes);

    // The answer to our ECHO has come: what follows is ours.
    bool echo_seen() const { return echo_seen_; }
    // The byte bound is reached: nothing more is worth reading.
    bool full() const { return fed_ >= kMaxPjlBytes; }
    // Every answer since the echo, the echo's own first, in order.
    const std::vector<PjlAnswer>& answers() const { return answers_; }
    // The answer to a command line, compared without regard to case and to
    // runs of blanks; nullptr when it has not come (whole) yet.
    const PjlAnswer* answer_to(std::string_view command) const;
    // Whether every one of the command lines has its answer.
    bool has_answers_to(std::span<const std::string> commands) const;
    // Bytes held for a line or an answer not yet ended.
    std::size_t held() const;

private:
    void take(char byte);
    void keep_head(char byte);
    void keep_tail(char byte);
    // Where our echo starts in a line that ends with it, if one does.
    std::optional<std::size_t> echo_start(std::string_view line) const;
    void end_line();
    void end_answer();

    std::string echo_line_;  // our ECHO's command line, normalised
    std::string line_;
    PjlAnswer current_;
    bool in_answer_ = false;
    bool echo_seen_ = false;
    std::size_t fed_ = 0;
    std::vector<PjlAnswer> answers_;
};

// One value as the printer gave it.
struct PjlValue {
    enum class State {
        NotAnswered,  // its answer did not come
        Unknown,      // the printer answered "?"
        Known,
    };
    State state = State::NotAnswered;
    std::string text;  // Known: the printer's words, surrounding quotes removed
    bool operator==(const PjlValue&) const = default;
};

struct PjlStatus {
    PjlValue code;
    PjlValue display;
    PjlValue online;
    bool operator==(const PjlStatus&) const = default;
};

// INFO ID: the printer's name for itself, quoted or not.
PjlValue printer_id(const PjlAnswerReader& answers);
// INFO STATUS: CODE, DISPLAY and ONLINE.
PjlStatus printer_status(const PjlAnswerReader& answers);
// INFO PAGECOUNT: "PAGECOUNT=n" or a bare number, as printers differ.
PjlValue page_count(const PjlAnswerReader& answers);
// DINQUIRE of a variable: its value, bare or as "VARIABLE=value".
PjlValue default_value(const PjlAnswerReader& answers, std::string_view variable);

}  // namespace qv
