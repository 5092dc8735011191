#include "pcl/pjl_answers.h"

#include <algorithm>
#include <optional>

#include "base/ascii_text.h"
#include "pcl/pjl_job.h"

namespace qv {

namespace {

constexpr char kFormFeed = '\f';

// Upper case, blanks trimmed and each run of them one space: printers
// differ in how they repeat a command line.
std::string normalised(std::string_view line)
{
    std::string out;
    bool blank = false;
    for (const char c : line) {
        if (is_blank(c)) {
            blank = !out.empty();
            continue;
        }
        if (blank)
            out += ' ';
        blank = false;
        out += ascii_upper(c);
    }
    return out;
}

// A value line as the report keeps it: trimmed, its quotes off,
// "?" (quoted or not) for a value the printer does not know.
PjlValue value_of(std::string_view text)
{
    text = trimmed(text);
    // A line cut at its bound has lost its closing quote, not its opening.
    if (text.starts_with('"')) {
        text.remove_prefix(1);
        if (text.ends_with('"'))
            text.remove_suffix(1);
        text = trimmed(text);
    }
    if (text == "?")
        return {PjlValue::State::Unknown, {}};
    return {PjlValue::State::Known, std::string(text.substr(0, kMaxPjlValue))};
}

// ONLINE's TRUE and FALSE in any case, spelt as PJL defines them: values
// are not case-sensitive, and printers write True as often as TRUE.
PjlValue online_value(std::string_view text)
{
    PjlValue value = value_of(text);
    for (const std::string_view word : {"TRUE", "FALSE"})
        if (value.state == PjlValue::State::Known && equal_ignoring_case(value.text, word))
            value.text = word;
    return value;
}

const std::string* first_value_line(const PjlAnswer& answer)
{
    for (const std::string& line : answer.lines)
        if (!trimmed(line).empty())
            return &line;
    return nullptr;
}

// The text after "NAME=" when the line starts so (any case), else nothing.
std::optional<std::string_view> after_name(std::string_view line, std::string_view name)
{
    line = trimmed(line);
    const auto equals = line.find('=');
    if (equals == std::string_view::npos || normalised(line.substr(0, equals)) != normalised(name))
        return std::nullopt;
    return line.substr(equals + 1);
}

// The value of a one-line answer, its "NAME=" in front or not.
PjlValue single_value(const PjlAnswerReader& answers, std::string_view command, std::string_view name)
{
    const PjlAnswer* answer = answers.answer_to(command);
    if (!answer)
        return {};
    const std::string* line = first_value_line(*answer);
    if (!line)
        return {PjlValue::State::Unknown, {}};
    if (const auto value = after_name(*line, name))
        return value_of(*value);
    return value_of(*line);
}

}  // namespace

PjlAnswerReader::PjlAnswerReader(std::string_view token) : echo_line_(normalised(echo_command(token))) {}

void PjlAnswerReader::feed(std::string_view bytes)
{
    const std::size_t room = kMaxPjlBytes - std::min(fed_, kMaxPjlBytes);
    bytes = bytes.substr(0, room);
    fed_ += bytes.size();
    for (const char byte : bytes)
        take(byte);
}

void PjlAnswerReader::take(char byte)
{
    switch (byte) {
    case '\r': return;  // lines end with CR LF or LF alone
    case '\n': end_line(); return;
    case kFormFeed:
        if (!line_.empty())
            end_line();
        end_answer();
        return;
    default:
        if (echo_seen_)
            keep_head(byte);
        else
            keep_tail(byte);
    }
}

void PjlAnswerReader::keep_head(char byte)
{
    if (line_.size() < kMaxPjlLine)
        line_ += byte;
}

// Our echo ends its line, so only a line's end can hold it: a job's
// leftover or a power-up NUL in front of it on the same line is let go.
// A run of blanks counts as one, so that padding cannot push it out.
void PjlAnswerReader::keep_tail(char byte)
{
    if (is_blank(byte) && !line_.empty() && is_blank(line_.back()))
        return;
    if (line_.size() == kMaxPjlLine)
        line_.erase(0, kMaxPjlLine / 2);
    line_ += byte;
}

std::optional<std::size_t> PjlAnswerReader::echo_start(std::string_view line) const
{
    constexpr auto none = std::string_view::npos;
    for (std::size_t at = line.rfind('@'); at != none; at = at == 0 ? none : line.rfind('@', at - 1))
        if (normalised(line.substr(at)) == echo_line_)
            return at;
    return std::nullopt;
}

void PjlAnswerReader::end_line()
{
    std::string line = std::move(line_);
    line_.clear();
    if (!echo_seen_) {
        // Only a line that ends with our own echo counts, and only from the
        // echo on; an old answer is passed over line by line, so nothing of
        // it is ever kept.
        if (const auto at = echo_start(line)) {
            echo_seen_ = true;
            current_ = {line.substr(*at), {}};
            in_answer_ = true;
        }
        return;
    }
    if (!in_answer_) {
        if (trimmed(line).empty())
            return;
        current_ = {std::move(line), {}};
        in_answer_ = true;
        return;
    }
    if (current_.lines.size() < kMaxPjlAnswerLines)
        current_.lines.push_back(std::move(line));
}

void PjlAnswerReader::end_answer()
{
    if (!in_answer_)
        return;
    in_answer_ = false;
    if (answers_.size() < kMaxPjlAnswers)
        answers_.push_back(std::move(current_));
    current_ = {};
}

const PjlAnswer* PjlAnswerReader::answer_to(std::string_view command) const
{
    const std::string wanted = normalised(command);
    for (const PjlAnswer& answer : answers_)
        if (normalised(answer.command) == wanted)
            return &answer;
    return nullptr;
}

bool PjlAnswerReader::has_answers_to(std::span<const std::string> commands) const
{
    return std::all_of(commands.begin(), commands.end(),
                       [this](const std::string& command) { return answer_to(command) != nullptr; });
}

std::size_t PjlAnswerReader::held() const
{
    std::size_t bytes = line_.size() + current_.command.size();
    for (const std::string& line : current_.lines)
        bytes += line.size();
    return bytes;
}

PjlValue printer_id(const PjlAnswerReader& answers)
{
    const PjlAnswer* answer = answers.answer_to(kInfoId);
    if (!answer)
        return {};
    const std::string* line = first_value_line(*answer);
    return line ? value_of(*line) : PjlValue{PjlValue::State::Unknown, {}};
}

PjlStatus printer_status(const PjlAnswerReader& answers)
{
    const PjlAnswer* answer = answers.answer_to(kInfoStatus);
    if (!answer)
        return {};
    // Answered, so whatever it leaves out is unknown rather than missing.
    const PjlValue unknown{PjlValue::State::Unknown, {}};
    PjlStatus status{unknown, unknown, unknown};
    for (const std::string& line : answer->lines) {
        if (const auto code = after_name(line, "CODE"))
            status.code = value_of(*code);
        else if (const auto display = after_name(line, "DISPLAY"))
            status.display = value_of(*display);
        else if (const auto online = after_name(line, "ONLINE"))
            status.online = online_value(*online);
    }
    return status;
}

PjlValue page_count(const PjlAnswerReader& answers) { return single_value(answers, kInfoPageCount, "PAGECOUNT"); }

PjlValue default_value(const PjlAnswerReader& answers, std::string_view variable)
{
    return single_value(answers, dinquire_command(variable), variable);
}

}  // namespace qv
