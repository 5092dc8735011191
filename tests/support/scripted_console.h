// A console with no terminal behind it: key presses come from a script and
// the screen is only the model; ports that record and a standard output in
// a string. For tests of what the program draws and sends; the whole
// program on them is in support/scripted_program.h.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/fatal_error.h"
#include "port/open_port.h"
#include "port/parallel_port.h"
#include "port/report_output.h"
#include "screen/console.h"

namespace qv::test {

// Key presses in order; the end of the script is the end of redirected input.
// Keys are all waiting at once unless a pause comes before them: a key after
// a pause arrives only when someone waits for it, as from a slow typist.
class ScriptedKeys final : public KeySource {
public:
    ScriptedKeys() = default;
    // Each byte of text is one character key.
    explicit ScriptedKeys(std::string_view text) { type(text); }

    void type(std::string_view text)
    {
        for (char c : text)
            press(KeyPress::character(static_cast<unsigned char>(c)));
    }
    void press(KeyPress key)
    {
        script_.push_back(Scripted{std::move(key), pause_next_});
        pause_next_ = false;
    }
    // The next key is not waiting yet: poll_key sees nothing until a wait.
    void pause() { pause_next_ = true; }
    // Each byte a key of its own that arrives only when waited for.
    void type_slowly(std::string_view text)
    {
        for (char c : text) {
            pause();
            press(KeyPress::character(static_cast<unsigned char>(c)));
        }
    }
    // Standard input is a file: every key is there at once, and polling at
    // the end of the script is the end of the input.
    void redirect() { redirected_ = true; }

    std::optional<KeyPress> poll_key() override
    {
        if (script_.empty()) {
            if (redirected_)
                throw InputEnded{};
            return std::nullopt;
        }
        if (script_.front().after_pause && !redirected_)
            return std::nullopt;
        return take();
    }
    KeyPress wait_key() override
    {
        if (script_.empty())
            throw InputEnded{};
        return take();
    }
    // Keys behind a pause have not been typed yet and stay.
    void discard_typed_keys() override
    {
        while (script_.size() > keep_after_discard_ && !script_.front().after_pause) {
            script_.pop_front();
            ++discarded_;
        }
    }
    bool is_keyboard() const override { return !redirected_; }

    // Keys that arrive only after a discard, as a person's later key press.
    void keep_last_on_discard(std::size_t count) { keep_after_discard_ = count; }

    std::size_t remaining() const { return script_.size(); }
    std::size_t discarded() const { return discarded_; }

private:
    struct Scripted {
        KeyPress key;
        bool after_pause = false;
    };

    KeyPress take()
    {
        KeyPress key = std::move(script_.front().key);
        script_.pop_front();
        return key;
    }

    std::deque<Scripted> script_;
    bool pause_next_ = false;
    bool redirected_ = false;
    std::size_t keep_after_discard_ = 0;
    std::size_t discarded_ = 0;
};

// Standard output as the report sees it, kept in a string.
class RecordedOutput final : public ReportOutput {
public:
    explicit RecordedOutput(bool at_console = false) : at_console_(at_console) {}
    int write_standard_output(std::string_view bytes) override
    {
        if (refused != 0)
            return refused;
        text += bytes;
        return 0;
    }
    void write_standard_error(std::string_view bytes) override { errors += bytes; }
    bool at_console() const override { return at_console_; }
    void pause_before_key_wait() override { ++pauses; }

    std::string text;
    std::string errors;
    int pauses = 0;
    // The errno every write to the standard output fails with; 0 for none.
    int refused = 0;

private:
    bool at_console_;
};

// Ports that record what each opening received, and can fail on demand.
class RecordingPorts final : public PortOpener {
public:
    struct Opening {
        PortName port;
        std::string bytes;
        bool closed = false;
    };

    // The next opening fails with this code after that many bytes.
    void fail_after(std::size_t bytes, ErrorCode code)
    {
        fail_after_ = bytes;
        fail_code_ = code;
    }
    void fail_on_open(ErrorCode code) { open_failure_ = code; }

    std::unique_ptr<OpenPort> open(PortName port) override;

    std::deque<Opening> openings;  // a deque: devices keep pointing at their record
    PrinterUnitState unit;         // the parallel unit, for the whole run

private:
    std::optional<std::size_t> fail_after_;
    ErrorCode fail_code_ = ErrorCode::DeviceIoError;
    std::optional<ErrorCode> open_failure_;
};

}  // namespace qv::test
