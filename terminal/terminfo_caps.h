// The few terminal capabilities the host layer uses, read once from
// terminfo. The renderer only sees this struct, so tests can hand it a
// made-up terminal.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qv {

struct TerminalCaps {
    // Parameterised strings, expanded with expand_cap.
    std::string cursor_address;        // cup
    std::string change_scroll_region;  // csr
    std::string set_a_foreground;      // setaf
    std::string set_a_background;      // setab
    std::string set_cursor_style;      // Ss (DECSCUSR)

    std::string scroll_forward;        // ind
    std::string clear_screen;          // clear
    std::string clr_eol;               // el
    std::string exit_attribute_mode;   // sgr0
    std::string orig_pair;             // op
    std::string enter_bold_mode;       // bold
    std::string enter_blink_mode;      // blink
    std::string bell;                  // bel
    std::string cursor_invisible;      // civis
    std::string cursor_normal;         // cnorm
    std::string cursor_visible;        // cvvis
    std::string reset_cursor_style;    // Se
    std::string exit_am_mode;          // rmam
    std::string enter_am_mode;         // smam
    std::string acs_chars;             // acsc
    std::string enter_alt_charset;     // smacs
    std::string exit_alt_charset;      // rmacs
    std::string enable_acs;            // enacs
    std::string keypad_xmit;           // smkx: keys send what terminfo says
    std::string keypad_local;          // rmkx

    int colors = 0;
    bool back_color_erase = false;     // bce
    bool auto_right_margin = true;     // am
    bool eat_newline_glitch = false;   // xenl
    int lines = 0;                     // from terminfo; the tty's own size wins
    int columns = 0;

    // Not terminfo: the locale's character encoding.
    bool utf8 = false;
};

struct TerminalSize {
    int rows = 25;
    int columns = 80;
    bool operator==(const TerminalSize&) const = default;
};

// A parameterised capability with its arguments filled in; empty when the
// terminal lacks it.
std::string expand_cap(const std::string& cap, int first, int second = 0);

// The running terminal as terminfo describes it (setupterm on fd). Where
// terminfo does not know TERM, a plain ANSI terminal is assumed.
TerminalCaps load_terminal_caps(const char* term, int fd);

// What a terminal that speaks ANSI X3.64 with 8 colours can do.
TerminalCaps ansi_terminal_caps();

// The key strings of the terminal last loaded by load_terminal_caps, with
// their PC key codes as that TERM numbers its keys, for the key decoder.
std::vector<std::pair<std::string, std::uint8_t>> terminfo_key_strings(std::string_view term);

// The tty's size, or the terminal's own idea of it, or 25 by 80.
TerminalSize query_terminal_size(int fd, const TerminalCaps& caps);

// Whether the locale (LC_ALL, LC_CTYPE, LANG) encodes characters as UTF-8.
bool locale_is_utf8();

}  // namespace qv
