#include "terminal/terminal_keys.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "base/fatal_error.h"
#include "process/host_clock.h"
#include "terminal/terminal_session.h"
#include "terminal/terminfo_caps.h"

namespace qv {

namespace {

DecoderTime now()
{
    return std::chrono::duration_cast<DecoderTime>(host_clock().now().time_since_epoch());
}

}  // namespace

std::vector<KeyModeChange> key_mode_changes(const TerminalCaps& caps)
{
    std::vector<KeyModeChange> changes;
    if (!caps.keypad_xmit.empty() || !caps.keypad_local.empty())
        changes.push_back({caps.keypad_xmit, caps.keypad_local});
    changes.push_back({"\x1b[?1036s\x1b[?1036h", "\x1b[?1036r"});
    return changes;
}

DecoderTime escape_delay(const char* escdelay)
{
    constexpr DecoderTime kDefault{25};
    if (escdelay == nullptr || *escdelay == '\0')
        return kDefault;
    int value = 0;
    const char* end = escdelay + std::strlen(escdelay);
    const auto [stop, error] = std::from_chars(escdelay, end, value);
    if (error != std::errc{} || stop != end || value < 0)
        return kDefault;
    return DecoderTime{value};
}

KeyDecoderConfig terminal_key_config(const char* term, bool utf8, std::optional<unsigned char> erase_char)
{
    KeyDecoderConfig config;
    config.utf8 = utf8;
    // A disabled VERASE (0) says nothing about what Backspace sends.
    if (erase_char && *erase_char != 0)
        config.erase_char = *erase_char;
    config.term = term == nullptr ? "" : term;
    config.terminal_keys = terminfo_key_strings(config.term);
    config.escape_delay = escape_delay(std::getenv("ESCDELAY"));
    return config;
}

TerminalKeys::TerminalKeys(int fd, KeyDecoderConfig config, TerminalSession& session)
    : fd_(fd), decoder_(std::move(config)), session_(session)
{
}

std::optional<KeyPress> TerminalKeys::take_key()
{
    if (interrupted_) {
        interrupted_ = false;
        return KeyPress::ctrl_break();
    }
    return decoder_.next(now());
}

std::optional<KeyPress> TerminalKeys::poll_key()
{
    if (auto key = take_key())
        return key;
    wait_for_input(0);
    return take_key();
}

KeyPress TerminalKeys::wait_key()
{
    for (;;) {
        if (auto key = take_key())
            return *key;
        int timeout_ms = -1;
        if (const auto deadline = decoder_.deadline())
            timeout_ms = static_cast<int>(std::max<DecoderTime::rep>(0, (*deadline - now()).count() + 1));
        wait_for_input(timeout_ms);
    }
}

void TerminalKeys::wait_for_input(int timeout_ms)
{
    pollfd fds[2] = {{fd_, POLLIN, 0}, {session_.signal_fd(), POLLIN, 0}};
    if (::poll(fds, 2, timeout_ms) <= 0)
        return;  // the time is up, or a signal: the caller looks again
    if (fds[1].revents & POLLIN)
        interrupted_ = session_.handle_signals() || interrupted_;
    if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)))
        return;
    char bytes[256];
    const ssize_t got = ::read(fd_, bytes, sizeof bytes);
    if (got > 0) {
        decoder_.feed(std::string_view(bytes, static_cast<std::size_t>(got)), now());
        if (const auto shape = decoder_.take_cursor_shape(); shape && on_shape_)
            on_shape_(*shape);
        return;
    }
    if (got < 0 && (errno == EINTR || errno == EAGAIN))
        return;
    // End of file or EIO: the terminal has hung up.
    throw InputEnded{};
}

void TerminalKeys::discard_typed_keys()
{
    ::tcflush(fd_, TCIFLUSH);
    decoder_.discard_keys();
}

void TerminalKeys::await_cursor_shape(DecoderTime window, std::function<void(int)> on_shape)
{
    on_shape_ = std::move(on_shape);
    decoder_.await_cursor_shape(now() + window);
}

}  // namespace qv
