// The terminal session and the terminal key source on a real
// pseudo-terminal: raw mode and its undo, every way out giving the
// terminal back, signals noted for the key wait.

#include "terminal/terminal_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/fatal_error.h"
#include "process/way_out.h"
#include "terminal/terminal_display.h"
#include "terminal/terminal_keys.h"
#include "terminal/terminfo_caps.h"
#include "support/host_calls.h"
#include "support/pty_device.h"

namespace qv {
namespace {

using test::same_modes;

// A pseudo-terminal whose slave side plays the user's terminal; the test
// types and reads on the master side.
class Pty {
public:
    Pty() : Pty(test::open_pty()) {}
    ~Pty()
    {
        if (slave_ >= 0)
            ::close(slave_);
        close_master();
    }
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    int slave() const { return slave_; }
    void type(std::string_view bytes) const { ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }
    void close_master()
    {
        if (master_ >= 0)
            ::close(master_);
        master_ = -1;
    }

    // What the program has sent to the terminal, once nothing more comes
    // for a short while.
    std::string output() const { return test::read_until_quiet(master_, std::chrono::milliseconds(50)); }

    // Waits until typed bytes have reached the slave side.
    void wait_typed() const
    {
        pollfd readable{slave_, POLLIN, 0};
        ::poll(&readable, 1, 1000);
    }

    termios modes() const
    {
        termios modes{};
        ::tcgetattr(slave_, &modes);
        return modes;
    }

private:
    explicit Pty(const test::PtyPair& pty) : master_(pty.master), slave_(pty.slave) {}

    int master_ = -1;
    int slave_ = -1;
};

TEST(TerminalSession, RawModeAndChangesAreUndoneInReverseOrder)
{
    Pty pty;
    const termios before = pty.modes();
    {
        TerminalSession session(pty.slave(), pty.slave());
        session.enter_raw_mode();
        const termios raw = pty.modes();
        EXPECT_FALSE(raw.c_lflag & (ECHO | ICANON | ISIG | IEXTEN));
        EXPECT_FALSE(raw.c_iflag & (IXON | ICRNL));
        EXPECT_FALSE(raw.c_oflag & OPOST);
        session.change("<hide>", "<show>");
        session.change("<nowrap>", "<wrap>");
        EXPECT_EQ(pty.output(), "<hide><nowrap>");

        session.restore();
        EXPECT_EQ(pty.output(), "<wrap><show>");
        EXPECT_TRUE(same_modes(pty.modes(), before));
        session.restore();
    }
    EXPECT_EQ(pty.output(), "") << "restored once, not again by the destructor";
}

TEST(TerminalSession, AChangeUndoneLastIsUndoneAfterEveryOther)
{
    Pty pty;
    TerminalSession session(pty.slave(), pty.slave());
    session.enter_raw_mode();
    session.change("<hide>", "<show>");
    session.change_undone_last("<shape>", "<shape back>");
    session.change("<nowrap>", "<wrap>");
    EXPECT_EQ(pty.output(), "<hide><shape><nowrap>");
    session.restore();
    EXPECT_EQ(pty.output(), "<wrap><show><shape back>");
}

struct EndingCase {
    int signal_number;
    bool ends_by_the_signal;  // a sanitizer may report a crash itself
};

class EndingSignals : public ::testing::TestWithParam<EndingCase> {};

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignals,
                         ::testing::Values(EndingCase{SIGTERM, true}, EndingCase{SIGHUP, true},
                                           EndingCase{SIGSEGV, false}, EndingCase{SIGABRT, false}),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param.signal_number)); });

TEST_P(EndingSignals, GiveTheTerminalBackThenEndTheProgram)
{
    Pty pty;
    const termios before = pty.modes();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlimit no_core{0, 0};
        ::setrlimit(RLIMIT_CORE, &no_core);
        // Quiet: a sanitizer reports the crash on standard error.
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDERR_FILENO);
        // The program's way out, which gives the session's terminal back.
        const WayOut way_out(Interrupt::Noted);
        TerminalSession session(pty.slave(), pty.slave());
        session.enter_raw_mode();
        session.change("<hide>", "<show>");
        ::raise(GetParam().signal_number);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_EQ(pty.output(), "<hide><show>");
    EXPECT_TRUE(same_modes(pty.modes(), before));
    EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the signal did not end it";
    if (GetParam().ends_by_the_signal) {
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), GetParam().signal_number);
    }
}

TEST(TerminalSession, StopGivesTheTerminalBackAndContinueTakesItAgain)
{
    Pty pty;
    const termios before = pty.modes();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A group of its own, which its parent keeps from being orphaned:
        // an orphaned group ignores SIGTSTP.
        ::setpgid(0, 0);
        TerminalSession session(pty.slave(), pty.slave());
        bool told = false;
        session.set_listener([&](const SignalNotes& notes) { told = notes.continued; });
        session.enter_raw_mode();
        session.change("<hide>", "<show>");
        ::raise(SIGTSTP);
        // Continued.
        session.handle_signals();
        termios modes{};
        ::tcgetattr(pty.slave(), &modes);
        session.restore();
        ::_exit(told && !(modes.c_lflag & ICANON) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, WUNTRACED), child);
    ASSERT_TRUE(WIFSTOPPED(status));
    EXPECT_EQ(pty.output(), "<hide><show>");
    EXPECT_TRUE(same_modes(pty.modes(), before)) << "stopped with the terminal given back";

    ::kill(child, SIGCONT);
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "raw mode again, and the listener told";
    EXPECT_EQ(pty.output(), "<hide><show>") << "set up again, then given back at the end";
}

TEST(TerminalSession, SignalsAreNotedAndWakeTheWait)
{
    Pty pty;
    TerminalSession session(pty.slave(), pty.slave());
    SignalNotes heard;
    session.set_listener([&](const SignalNotes& notes) { heard = notes; });

    ::raise(SIGINT);
    pollfd wake{session.signal_fd(), POLLIN, 0};
    ASSERT_EQ(::poll(&wake, 1, 1000), 1);
    EXPECT_TRUE(session.handle_signals());
    EXPECT_FALSE(heard.resized) << "an interrupt is the key wait's business";

    ::raise(SIGWINCH);
    EXPECT_FALSE(session.handle_signals());
    EXPECT_TRUE(heard.resized);
    EXPECT_EQ(::poll(&wake, 1, 0), 0) << "nothing left to wake for";
}

TEST(TerminalSession, ContinueSetsTheTerminalUpAgain)
{
    Pty pty;
    TerminalSession session(pty.slave(), pty.slave());
    session.enter_raw_mode();
    session.change("<hide>", "<show>");
    pty.output();

    // The shell put its own modes back while the program was stopped.
    ::tcsetattr(pty.slave(), TCSANOW, &*session.original_modes());
    ::raise(SIGCONT);
    session.handle_signals();
    EXPECT_FALSE(pty.modes().c_lflag & ICANON);
    EXPECT_EQ(pty.output(), "<hide>");
}

class TerminalDisplayOnPty : public ::testing::Test {
protected:
    static TerminalCaps caps_of(const char* name)
    {
        TerminalCaps caps = load_terminal_caps(name, -1);
        caps.utf8 = true;
        return caps;
    }

    Pty pty_;
    TerminalSession session_{pty_.slave(), pty_.slave()};
};

// The shape the terminal named at start is the one it has at the end,
// whatever shapes the prompts gave the cursor meanwhile.
TEST_F(TerminalDisplayOnPty, CursorShapeIsGivenBackAsTheTerminalNamedIt)
{
    const TerminalCaps caps = caps_of("xterm-256color");
    // As the console hides the cursor at start.
    session_.change(caps.cursor_invisible, caps.cursor_normal);
    TerminalDisplay display(TerminalRenderer(caps), session_);
    display.know_original_cursor_shape(3);
    pty_.output();
    display.set_cursor_style(CursorStyle::HalfBlock);
    EXPECT_EQ(pty_.output(), "\x1b[2 q" + caps.cursor_normal);
    display.set_cursor_style(CursorStyle::Underline);
    display.set_cursor_style(CursorStyle::Hidden);
    pty_.output();
    session_.restore();
    // The shape last: xterm's cnorm would stop the blink of a blinking
    // underline (3).
    EXPECT_EQ(pty_.output(), caps.cursor_normal + "\x1b[3 q");
}

// A terminal that never named its shape (tmux) keeps it: the cursor is
// only shown and hidden.
TEST_F(TerminalDisplayOnPty, UnknownShapeIsNeverChanged)
{
    const TerminalCaps caps = caps_of("tmux-256color");
    ASSERT_FALSE(caps.set_cursor_style.empty());
    TerminalDisplay display(TerminalRenderer(caps), session_);
    display.set_cursor_style(CursorStyle::HalfBlock);
    display.set_cursor_style(CursorStyle::Underline);
    EXPECT_EQ(pty_.output(), caps.cursor_normal + caps.cursor_visible + caps.cursor_normal);
    session_.restore();
    EXPECT_EQ(pty_.output(), "");
}

TEST_F(TerminalDisplayOnPty, NoSeWhereTheShapeWasNeverSet)
{
    const TerminalCaps caps = caps_of("linux");
    TerminalDisplay display(TerminalRenderer(caps), session_);
    display.set_cursor_style(CursorStyle::HalfBlock);
    pty_.output();
    session_.restore();
    EXPECT_EQ(pty_.output(), "");
}

TEST_F(TerminalDisplayOnPty, RedrawsTheLastScreenUntilFrozen)
{
    const TerminalCaps caps = caps_of("xterm-256color");
    TerminalDisplay display(TerminalRenderer(caps), session_);
    ScreenModel model;
    model.write_text("shown");
    display.update(model);
    const std::string first = pty_.output();
    EXPECT_NE(first.find("shown"), std::string::npos);
    display.update(model);
    EXPECT_EQ(pty_.output(), "");

    display.redraw(std::nullopt);
    EXPECT_EQ(pty_.output(), caps.cursor_invisible + first) << "the cursor's look, then the same full drawing";

    display.freeze();
    display.redraw(TerminalSize{30, 100});
    model.write_text(" more");
    display.update(model);
    EXPECT_EQ(pty_.output(), "") << "the report stays as it is";
}

class TerminalKeysOnPty : public ::testing::Test {
protected:
    TerminalKeysOnPty() { session_.enter_raw_mode(); }

    KeyDecoderConfig config() const
    {
        KeyDecoderConfig config;
        config.term = "xterm-256color";
        config.escape_delay = DecoderTime{10};
        return config;
    }

    Pty pty_;
    TerminalSession session_{pty_.slave(), pty_.slave()};
    TerminalKeys keys_{pty_.slave(), config(), session_};
};

TEST_F(TerminalKeysOnPty, ControlKeysArriveAsKeys)
{
    // Ctrl+C, Ctrl+Z, Ctrl+S, Ctrl+Q, Enter: nothing in the terminal acts
    // on them.
    pty_.type("\x03\x1a\x13\x11\r");
    for (unsigned char code : {3, 26, 19, 17, 13})
        EXPECT_EQ(keys_.wait_key(), KeyPress::character(code));
}

TEST_F(TerminalKeysOnPty, SequencesAndALoneEscape)
{
    pty_.type("\x1bOPa");
    EXPECT_EQ(keys_.wait_key(), KeyPress::extended(59));
    EXPECT_EQ(keys_.wait_key(), KeyPress::character('a'));
    pty_.type("\x1b");
    EXPECT_EQ(keys_.wait_key(), KeyPress::character(27)) << "after the escape delay";
}

TEST_F(TerminalKeysOnPty, PollNeverWaits)
{
    EXPECT_EQ(keys_.poll_key(), std::nullopt);
    pty_.type("x");
    pty_.wait_typed();
    EXPECT_EQ(keys_.poll_key(), KeyPress::character('x'));
    EXPECT_EQ(keys_.poll_key(), std::nullopt);
}

TEST_F(TerminalKeysOnPty, InterruptFromOutsideIsCtrlBreak)
{
    ::raise(SIGINT);
    EXPECT_EQ(keys_.wait_key(), KeyPress::ctrl_break());
    ::raise(SIGINT);
    EXPECT_EQ(keys_.poll_key(), KeyPress::ctrl_break());
}

TEST_F(TerminalKeysOnPty, DiscardDropsWhatWasTyped)
{
    pty_.type("abc\x1b[");
    pty_.wait_typed();
    keys_.poll_key();  // part of it may already be in the decoder
    keys_.discard_typed_keys();
    EXPECT_EQ(keys_.poll_key(), std::nullopt);
    pty_.type("d");
    EXPECT_EQ(keys_.wait_key(), KeyPress::character('d'));
}

TEST_F(TerminalKeysOnPty, CursorShapeAnswerIsHandedOverAndIsNoKey)
{
    std::optional<int> named;
    keys_.await_cursor_shape(DecoderTime{5000}, [&](int shape) { named = shape; });
    pty_.type("\x1bP1$r4");
    pty_.wait_typed();
    EXPECT_EQ(keys_.poll_key(), std::nullopt);
    keys_.discard_typed_keys();
    pty_.type(" q\x1b\\x");
    EXPECT_EQ(keys_.wait_key(), KeyPress::character('x'));
    EXPECT_EQ(named, 4);
}

TEST_F(TerminalKeysOnPty, HangUpEndsTheInput)
{
    pty_.close_master();
    EXPECT_THROW(keys_.wait_key(), InputEnded);
}

struct DelayCase {
    const char* escdelay;
    int milliseconds;
};

class EscapeDelay : public ::testing::TestWithParam<DelayCase> {};

INSTANTIATE_TEST_SUITE_P(Escdelay, EscapeDelay,
                         ::testing::Values(DelayCase{nullptr, 25}, DelayCase{"", 25}, DelayCase{"100", 100},
                                           DelayCase{"0", 0}, DelayCase{"-5", 25}, DelayCase{"50ms", 25},
                                           DelayCase{"abc", 25}));

TEST_P(EscapeDelay, ReadAsCursesReadsIt)
{
    EXPECT_EQ(escape_delay(GetParam().escdelay), DecoderTime{GetParam().milliseconds});
}

TEST(TerminalKeyConfig, EraseCharacterComesFromTheTerminalModes)
{
    EXPECT_EQ(terminal_key_config("xterm", true, 8).erase_char, 8);
    EXPECT_EQ(terminal_key_config("xterm", true, 0).erase_char, 127) << "VERASE switched off";
    EXPECT_FALSE(terminal_key_config("xterm", false, 127).utf8);
    EXPECT_EQ(terminal_key_config("linux", true, 127).term, "linux");
}

}  // namespace
}  // namespace qv
