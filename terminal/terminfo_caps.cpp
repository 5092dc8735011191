#include "terminal/terminfo_caps.h"

#include <langinfo.h>
#include <locale.h>
#include <sys/ioctl.h>

#include <cstdlib>
#include <cstring>

#include "screen/key_decoder.h"

namespace qv {

namespace {

// term.h defines a macro for every capability's long name (columns,
// bell, clear_screen...), which would rewrite this file's own names; it is
// included last, for these wrappers only.
bool setup_terminal(const char* term, int fd);
std::string string_cap(const char* name);
int number_cap(const char* name);
bool flag_cap(const char* name);
std::string expand_parameters(const std::string& cap, int first, int second);

// Padding ("$<5>") is for terminals at real baud rates; nothing here waits
// for it, and left in, it would be printed.
std::string without_padding(std::string text)
{
    for (std::size_t at = text.find("$<"); at != std::string::npos; at = text.find("$<", at)) {
        const std::size_t end = text.find('>', at);
        if (end == std::string::npos)
            break;
        text.erase(at, end - at + 1);
    }
    return text;
}

}  // namespace

std::string expand_cap(const std::string& cap, int first, int second)
{
    if (cap.empty())
        return {};
    return expand_parameters(cap, first, second);
}

TerminalCaps ansi_terminal_caps()
{
    TerminalCaps caps;
    caps.cursor_address = "\x1b[%i%p1%d;%p2%dH";
    caps.change_scroll_region = "\x1b[%i%p1%d;%p2%dr";
    caps.set_a_foreground = "\x1b[3%p1%dm";
    caps.set_a_background = "\x1b[4%p1%dm";
    caps.scroll_forward = "\n";
    caps.clear_screen = "\x1b[H\x1b[J";
    caps.clr_eol = "\x1b[K";
    caps.exit_attribute_mode = "\x1b[m";
    caps.orig_pair = "\x1b[39;49m";
    caps.enter_bold_mode = "\x1b[1m";
    caps.enter_blink_mode = "\x1b[5m";
    caps.bell = "\x07";
    caps.cursor_invisible = "\x1b[?25l";
    caps.cursor_normal = "\x1b[?25h";
    caps.exit_am_mode = "\x1b[?7l";
    caps.enter_am_mode = "\x1b[?7h";
    caps.colors = 8;
    caps.utf8 = locale_is_utf8();
    return caps;
}

TerminalCaps load_terminal_caps(const char* term, int fd)
{
    if (term == nullptr || *term == '\0' || !setup_terminal(term, fd))
        return ansi_terminal_caps();

    TerminalCaps caps;
    caps.cursor_address = string_cap("cup");
    caps.change_scroll_region = string_cap("csr");
    caps.set_a_foreground = string_cap("setaf");
    caps.set_a_background = string_cap("setab");
    caps.set_cursor_style = string_cap("Ss");
    caps.scroll_forward = string_cap("ind");
    caps.clear_screen = string_cap("clear");
    caps.clr_eol = string_cap("el");
    caps.exit_attribute_mode = string_cap("sgr0");
    caps.orig_pair = string_cap("op");
    caps.enter_bold_mode = string_cap("bold");
    caps.enter_blink_mode = string_cap("blink");
    caps.bell = string_cap("bel");
    caps.cursor_invisible = string_cap("civis");
    caps.cursor_normal = string_cap("cnorm");
    caps.cursor_visible = string_cap("cvvis");
    caps.reset_cursor_style = string_cap("Se");
    caps.exit_am_mode = string_cap("rmam");
    caps.enter_am_mode = string_cap("smam");
    caps.acs_chars = string_cap("acsc");
    caps.enter_alt_charset = string_cap("smacs");
    caps.exit_alt_charset = string_cap("rmacs");
    caps.enable_acs = string_cap("enacs");
    caps.keypad_xmit = string_cap("smkx");
    caps.keypad_local = string_cap("rmkx");
    caps.colors = number_cap("colors");
    caps.back_color_erase = flag_cap("bce");
    caps.auto_right_margin = flag_cap("am");
    caps.eat_newline_glitch = flag_cap("xenl");
    caps.lines = number_cap("lines");
    caps.columns = number_cap("cols");
    caps.utf8 = locale_is_utf8();
    // Without cursor addressing nothing can be drawn where it belongs.
    if (caps.cursor_address.empty())
        return ansi_terminal_caps();
    return caps;
}

std::vector<std::pair<std::string, std::uint8_t>> terminfo_key_strings(std::string_view term)
{
    std::vector<std::pair<std::string, std::uint8_t>> keys;
    for (const TerminfoKey& key : terminfo_key_capabilities(term)) {
        std::string text = string_cap(key.capability);
        if (!text.empty())
            keys.emplace_back(std::move(text), key.key_code);
    }
    return keys;
}

TerminalSize query_terminal_size(int fd, const TerminalCaps& caps)
{
    winsize size{};
    if (::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0)
        return {size.ws_row, size.ws_col};
    if (caps.lines > 0 && caps.columns > 0)
        return {caps.lines, caps.columns};
    return {};
}

bool locale_is_utf8()
{
    // A locale object of its own: the global locale would also change how
    // numbers are printed.
    const locale_t locale = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
    if (locale == static_cast<locale_t>(nullptr))
        return false;
    const char* codeset = ::nl_langinfo_l(CODESET, locale);
    const bool utf8 = codeset != nullptr &&
                      (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
    ::freelocale(locale);
    return utf8;
}

}  // namespace qv

#include <term.h>

namespace qv {

namespace {

bool setup_terminal(const char* term, int fd)
{
    // A second setupterm does not free the first.
    if (cur_term != nullptr)
        ::del_curterm(cur_term);
    int status = 0;
    return ::setupterm(term, fd, &status) == 0 && status == 1;
}

std::string string_cap(const char* name)
{
    const char* text = ::tigetstr(name);
    if (text == nullptr || text == reinterpret_cast<char*>(-1))
        return {};
    return without_padding(text);
}

int number_cap(const char* name)
{
    const int value = ::tigetnum(name);
    return value < 0 ? 0 : value;
}

bool flag_cap(const char* name) { return ::tigetflag(name) > 0; }

std::string expand_parameters(const std::string& cap, int first, int second)
{
    const char* text = ::tiparm(cap.c_str(), first, second);
    return text == nullptr ? std::string{} : std::string(text);
}

}  // namespace

}  // namespace qv
