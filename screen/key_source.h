// Where key presses come from: the terminal through the key decoder, or
// redirected standard input one byte per key.
#pragma once

#include <optional>
#include <string>

namespace qv {

// One key press as the PC key model gives it: a character key is one byte
// (its code), an accepted extended key is the two bytes 0 and its key code.
// Ctrl+Break has no bytes.
struct KeyPress {
    std::string bytes;
    bool is_break() const { return bytes.empty(); }
    static KeyPress character(unsigned char code) { return KeyPress{std::string(1, static_cast<char>(code))}; }
    static KeyPress extended(unsigned char key_code) { return KeyPress{std::string{'\0', static_cast<char>(key_code)}}; }
    static KeyPress ctrl_break() { return KeyPress{}; }
    bool operator==(const KeyPress&) const = default;
};

// Redirected standard input has run out while the program waits for a key.
struct InputEnded {};

class KeySource {
public:
    virtual ~KeySource() = default;

    // The oldest waiting key press, or nothing when none waits. Never waits
    // on a terminal; on redirected input it reads the next byte.
    // Throws InputEnded at the end of redirected input.
    virtual std::optional<KeyPress> poll_key() = 0;
    // Blocks until a key press (or a Ctrl+Break) arrives.
    // Throws InputEnded at the end of redirected input.
    virtual KeyPress wait_key() = 0;
    // Throws away the key presses already typed.
    virtual void discard_typed_keys() = 0;
    // False for redirected standard input, whose bytes are keys as they are.
    virtual bool is_keyboard() const { return true; }
};

}  // namespace qv
