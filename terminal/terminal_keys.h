// Keys from the terminal: its bytes go through the key decoder, and the
// wait blocks in poll(2) until bytes, a signal or the decoder's deadline.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "screen/key_decoder.h"
#include "screen/key_source.h"

namespace qv {

class TerminalSession;
struct TerminalCaps;

class TerminalKeys final : public KeySource {
public:
    TerminalKeys(int fd, KeyDecoderConfig config, TerminalSession& session);

    std::optional<KeyPress> poll_key() override;
    // An interrupt (SIGINT) from outside is a Ctrl+Break. Throws
    // InputEnded when the terminal has gone (hang-up).
    KeyPress wait_key() override;
    void discard_typed_keys() override;

    // The terminal has just been asked for its cursor shape: its answer is
    // awaited for the given time, read past as no key, and the shape it
    // names handed to on_shape.
    void await_cursor_shape(DecoderTime window, std::function<void(int)> on_shape);

private:
    std::optional<KeyPress> take_key();
    // Waits up to timeout_ms (-1: no limit) for bytes or a signal and
    // takes in what came.
    void wait_for_input(int timeout_ms);

    int fd_;
    KeyDecoder decoder_;
    TerminalSession& session_;
    bool interrupted_ = false;
    std::function<void(int)> on_shape_;
};

// A setting of the terminal's keyboard, and the bytes that give the
// setting it had back.
struct KeyModeChange {
    std::string apply;
    std::string undo;
    bool operator==(const KeyModeChange&) const = default;
};

// What the terminal is asked for while the program reads its keys:
// keypad-transmit mode (smkx), in which keys send the strings terminfo
// has for them, and Alt as an ESC prefix rather than an 8-bit character
// (xterm's metaSendsEscape, private mode 1036, saved before and restored
// after; terminals that do not know the mode ignore all three).
std::vector<KeyModeChange> key_mode_changes(const TerminalCaps& caps);

// The time a lone ESC is held before it counts as the Esc key: ESCDELAY in
// milliseconds, as curses reads it; 25 ms when unset or not a number.
DecoderTime escape_delay(const char* escdelay);

// The decoder's view of this terminal: UTF-8 from the locale, the erase
// character from the terminal modes, TERM, terminfo's key strings.
KeyDecoderConfig terminal_key_config(const char* term, bool utf8, std::optional<unsigned char> erase_char);

}  // namespace qv
