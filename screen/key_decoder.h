// The key reader's decoder: fed the bytes a terminal sends and the time
// they arrived, it yields PC key presses. It never reads a descriptor or a
// clock, so every case is a row in a table test. It reads keypad-transmit
// and normal mode alike; bytes with bit 7 set are typed characters, never
// an Alt key (the terminal is asked to send Alt as an ESC prefix).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "screen/key_source.h"

namespace qv {

using DecoderTime = std::chrono::milliseconds;  // since any fixed moment

struct KeyDecoderConfig {
    bool utf8 = true;                 // typed characters arrive as UTF-8
    std::uint8_t erase_char = 127;    // the terminal's VERASE: Backspace
    std::string term;                 // TERM, for sequences terminals disagree on
    // Key strings of the running terminal (terminfo) and their PC key
    // codes; they win over the built-in tables.
    std::vector<std::pair<std::string, std::uint8_t>> terminal_keys;
    DecoderTime escape_delay{25};     // how long a lone ESC is held
};

// Terminals that send different keys with the same bytes: rxvt's
// Shift+F3 is the Linux console's Shift+F1, st's Ctrl+Delete (CSI M) is
// the start of a mouse report elsewhere.
enum class TerminalFamily : std::uint8_t { Xterm, LinuxConsole, Rxvt, St };
TerminalFamily terminal_family(std::string_view term);

// The terminfo capabilities for keys and the PC key codes they stand for.
struct TerminfoKey {
    const char* capability;
    std::uint8_t key_code;
};
// As xterm and ncurses number the function keys: kf13-kf24 Shift+F1-F12,
// kf25-kf36 Ctrl, kf37-kf48 Ctrl+Shift, kf49-kf60 Alt, kf61-kf63 Alt+Shift.
const std::vector<TerminfoKey>& terminfo_key_capabilities();
// The same for TERM: rxvt numbers its shifted keys from F11 (kf13 is
// Shift+F3), and the Linux console's kcbt is really Alt+Tab.
const std::vector<TerminfoKey>& terminfo_key_capabilities(std::string_view term);

// The longest answer to the cursor shape question that is read; the rest
// of a longer one is skipped up to its end.
inline constexpr std::size_t kMaxCursorShapeAnswer = 32;

class KeyDecoder {
public:
    explicit KeyDecoder(KeyDecoderConfig config);

    void feed(std::string_view bytes, DecoderTime now);
    // The next decoded key press, if one is complete at time now. A held
    // prefix is resolved once its escape delay has run out.
    std::optional<KeyPress> next(DecoderTime now);
    // When a held prefix must be resolved, if one is held.
    std::optional<DecoderTime> deadline() const;
    // Forgets the keys typed so far; a cursor shape answer on its way is
    // still awaited.
    void discard_keys();

    // The terminal has been asked for its cursor shape (DECRQSS for
    // DECSCUSR): until the given time its answer, DCS Ps $ r Pt ST, is
    // taken out of the key stream whole, never read as keys, in one piece
    // or many. An answer cut off, or longer than kMaxCursorShapeAnswer,
    // is dropped whole as well.
    void await_cursor_shape(DecoderTime until);
    // The shape the answer named (a DECSCUSR number, 0 to 6), once, if it
    // has come and named one; a terminal that cannot say names none.
    std::optional<int> take_cursor_shape();

private:
    // What is done with a cursor shape answer at the front of the bytes.
    bool take_shape_answer(std::string_view bytes, std::size_t& at, DecoderTime now);
    void drain(bool timed_out, DecoderTime now);

    KeyDecoderConfig config_;
    TerminalFamily family_;
    std::string pending_;             // bytes not yet decoded
    DecoderTime pending_since_{0};    // when the last of them came
    bool discarding_ = false;         // inside an over-long sequence
    std::deque<KeyPress> ready_;

    std::optional<DecoderTime> shape_awaited_until_;
    bool shape_answer_held_ = false;  // the front of pending_ is the answer's start
    bool skipping_shape_answer_ = false;  // inside an over-long answer
    std::optional<int> shape_;
};

}  // namespace qv
