#include "terminal/host_console.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "terminal/byte_keys.h"
#include "process/host_clock.h"
#include "terminal/plain_display.h"
#include "terminal/terminal_display.h"
#include "terminal/terminal_keys.h"
#include "terminal/terminal_session.h"
#include "terminal/terminfo_caps.h"

namespace qv {

namespace {

constexpr int kInput = STDIN_FILENO;
constexpr int kOutput = STDOUT_FILENO;
constexpr auto kPauseBeforeKeyWait = std::chrono::milliseconds(500);
// DECRQSS for DECSCUSR: what shape has the cursor? Nothing waits for the
// answer; the key reader takes it out of the keys when it comes, within
// this time.
constexpr std::string_view kCursorShapeQuestion = "\x1BP$q q\x1B\\";
constexpr auto kCursorShapeAnswerTime = std::chrono::seconds(5);

// The modes belong to the keyboard's terminal when there is one, else to
// the screen's.
int modes_fd(bool input_is_terminal, bool output_is_terminal)
{
    if (input_is_terminal)
        return kInput;
    return output_is_terminal ? kOutput : -1;
}

class ProcessConsole final : public HostConsole {
public:
    ProcessConsole();
    ~ProcessConsole() override { restore(); }

    Display& display() override { return *display_; }
    KeySource& keys() override { return *keys_; }
    void restore() noexcept override;

    int write_standard_output(std::string_view bytes) override;
    void write_standard_error(std::string_view bytes) override { write_fully(STDERR_FILENO, bytes); }
    bool at_console() const override { return input_is_terminal_ && output_is_terminal_; }
    void pause_before_key_wait() override { host_clock().sleep(kPauseBeforeKeyWait); }

private:
    void set_up_terminal_display(const TerminalCaps& caps);

    bool input_is_terminal_;
    bool output_is_terminal_;
    TerminalSession session_;
    TerminalDisplay* terminal_display_ = nullptr;
    PlainDisplay* plain_display_ = nullptr;
    std::unique_ptr<Display> display_;
    std::unique_ptr<KeySource> keys_;
    bool restored_ = false;
};

ProcessConsole::ProcessConsole()
    : input_is_terminal_(::isatty(kInput) == 1),
      output_is_terminal_(::isatty(kOutput) == 1),
      session_(modes_fd(input_is_terminal_, output_is_terminal_), output_is_terminal_ ? kOutput : -1)
{
    const char* term = std::getenv("TERM");
    TerminalCaps caps;
    if (input_is_terminal_ || output_is_terminal_)
        caps = load_terminal_caps(term, output_is_terminal_ ? kOutput : kInput);
    session_.enter_raw_mode();

    if (output_is_terminal_) {
        set_up_terminal_display(caps);
    } else {
        auto plain = std::make_unique<PlainDisplay>(kOutput);
        plain_display_ = plain.get();
        display_ = std::move(plain);
    }

    if (input_is_terminal_ && output_is_terminal_)
        for (KeyModeChange& change : key_mode_changes(caps))
            session_.change(std::move(change.apply), std::move(change.undo));

    if (input_is_terminal_) {
        std::optional<unsigned char> erase;
        if (session_.original_modes())
            erase = session_.original_modes()->c_cc[VERASE];
        auto keys = std::make_unique<TerminalKeys>(kInput, terminal_key_config(term, locale_is_utf8(), erase),
                                                   session_);
        // The shape is changed only where it can be given back: where the
        // terminal names the one it had.
        if (terminal_display_ != nullptr && !caps.set_cursor_style.empty()) {
            session_.send(kCursorShapeQuestion);
            keys->await_cursor_shape(kCursorShapeAnswerTime,
                                     [this](int shape) { terminal_display_->know_original_cursor_shape(shape); });
        }
        keys_ = std::move(keys);
    } else {
        keys_ = std::make_unique<ByteKeys>(kInput, session_);
    }
}

void ProcessConsole::set_up_terminal_display(const TerminalCaps& caps)
{
    // Each change comes with its undo; the session unwinds them in the
    // opposite order on every way out.
    std::string colours_back = caps.exit_attribute_mode + caps.orig_pair;
    if (!caps.utf8)
        colours_back = caps.exit_alt_charset + colours_back;
    session_.change({}, colours_back);
    session_.change(caps.cursor_invisible, caps.cursor_normal);
    // Writing the bottom-right cell must never scroll the terminal.
    session_.change(caps.exit_am_mode, caps.enter_am_mode);
    if (!caps.utf8)
        session_.change(caps.enable_acs, {});

    auto display = std::make_unique<TerminalDisplay>(TerminalRenderer(caps, query_terminal_size(kOutput, caps)),
                                                     session_);
    terminal_display_ = display.get();
    display_ = std::move(display);
    session_.set_listener([this, caps](const SignalNotes&) {
        // A resize, or a continue after the shell had the terminal: the
        // model has not changed, the terminal may have.
        terminal_display_->redraw(query_terminal_size(kOutput, caps));
    });
}

int ProcessConsole::write_standard_output(std::string_view bytes)
{
    if (plain_display_ != nullptr)
        plain_display_->flush();
    // From here the terminal shows text the model does not have.
    if (terminal_display_ != nullptr)
        terminal_display_->freeze();
    return output_is_terminal_ ? session_.send(bytes) : write_fully(kOutput, bytes);
}

void ProcessConsole::restore() noexcept
{
    if (restored_)
        return;
    restored_ = true;
    if (plain_display_ != nullptr)
        plain_display_->flush();
    try {
        if (terminal_display_ != nullptr)
            terminal_display_->give_cursor_back();
    } catch (...) {
        // Out of memory for a cursor move: the modes matter more.
    }
    session_.restore();
}

}  // namespace

std::unique_ptr<HostConsole> HostConsole::open() { return std::make_unique<ProcessConsole>(); }

}  // namespace qv
