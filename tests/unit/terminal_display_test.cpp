// The terminal renderer, checked by what a terminal would show: its bytes
// are replayed into a small VT100/xterm interpreter and the result is
// compared with the model, cell by cell.

#include "terminal/terminal_display.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/terminfo_caps.h"
#include "screen/colours.h"
#include "screen/cp437.h"
#include "screen/menu_screen.h"
#include "screen/screen_model.h"
#include "support/scripted_console.h"

namespace qv {
namespace {

// ANSI and PC colour numbers differ by swapping 1 with 4 and 3 with 6, so
// the same table converts both ways.
constexpr int kSwapRedBlue[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Just enough of a terminal to replay what the renderer sends: cursor
// addressing, scroll regions, erasing with or without bce, SGR with 8, 16
// and 256 colours, auto-wrap with or without xenl, the line-drawing set.
class VtScreen {
public:
    struct Cell {
        std::string text = "#";  // what a shell left there
        int foreground = -1;      // -1: the terminal's default colour
        int background = -1;
        bool bold = false;
        bool blink = false;
    };

    VtScreen(TerminalSize size, const TerminalCaps& caps)
        : rows_(size.rows),
          columns_(size.columns),
          bce_(caps.back_color_erase),
          xenl_(caps.eat_newline_glitch),
          // The session turns auto-wrap off where the terminal can.
          autowrap_(caps.auto_right_margin && caps.exit_am_mode.empty()),
          bottom_(size.rows - 1),
          cells_(static_cast<std::size_t>(size.rows * size.columns))
    {
    }

    void feed(std::string_view bytes)
    {
        for (std::size_t at = 0; at < bytes.size();) {
            const auto byte = static_cast<unsigned char>(bytes[at]);
            if (byte == 0x1b) {
                at = escape(bytes, at + 1);
            } else if (byte < 0x20) {
                control(byte);
                ++at;
            } else {
                std::size_t length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
                print(std::string(bytes.substr(at, length)));
                at += length;
            }
        }
    }

    // Row text as UTF-8 over the first `width` columns.
    std::string row_text(int row, int width) const
    {
        std::string text;
        for (int column = 0; column < width; ++column)
            text += at(row, column).text;
        return text;
    }

    // Per cell: background digit with the blink bit, then the foreground
    // digit; blanks show only their background ('.' for the foreground),
    // and a default colour shows as 'd'.
    std::string row_colours(int row, int width) const
    {
        std::string text;
        for (int column = 0; column < width; ++column) {
            const Cell& cell = at(row, column);
            const bool blank = cell.text == " ";
            int foreground = -1;
            if (cell.foreground >= 8)
                foreground = 8 + kSwapRedBlue[cell.foreground - 8];
            else if (cell.foreground >= 0)
                foreground = kSwapRedBlue[cell.foreground] + (cell.bold ? 8 : 0);
            const int background = cell.background >= 0 && cell.background < 8 ? kSwapRedBlue[cell.background] : -1;
            text += background < 0 ? 'd' : "0123456789ABCDEF"[background | (cell.blink && !blank ? 8 : 0)];
            text += blank ? '.' : foreground < 0 ? 'd' : "0123456789ABCDEF"[foreground];
        }
        return text;
    }

    CursorPosition cursor() const { return {row_ + 1, column_ + 1}; }
    int scrolls() const { return scrolls_; }
    int bells() const { return bells_; }
    const std::vector<std::string>& unknown() const { return unknown_; }

private:
    Cell& at(int row, int column) { return cells_[static_cast<std::size_t>(row * columns_ + column)]; }
    const Cell& at(int row, int column) const { return cells_[static_cast<std::size_t>(row * columns_ + column)]; }

    Cell erased() const
    {
        Cell cell;
        cell.text = " ";
        if (bce_)
            cell.background = pen_.background;
        return cell;
    }

    void scroll_up()
    {
        for (int row = top_; row < bottom_; ++row)
            for (int column = 0; column < columns_; ++column)
                at(row, column) = at(row + 1, column);
        for (int column = 0; column < columns_; ++column)
            at(bottom_, column) = erased();
        ++scrolls_;
    }

    void line_feed()
    {
        if (row_ == bottom_)
            scroll_up();
        else if (row_ < rows_ - 1)
            ++row_;
    }

    void control(unsigned char byte)
    {
        switch (byte) {
        case '\a': ++bells_; break;
        case '\n': line_feed(); pending_wrap_ = false; break;
        case '\r': column_ = 0; pending_wrap_ = false; break;
        case 0x0e: shifted_ = true; break;
        case 0x0f: shifted_ = false; break;
        default: unknown_.push_back("control " + std::to_string(byte));
        }
    }

    void print(std::string text)
    {
        if ((shifted_ ? g1_line_drawing_ : g0_line_drawing_) && text.size() == 1)
            text = line_drawing(text[0]);
        if (pending_wrap_ && autowrap_) {
            column_ = 0;
            line_feed();
        }
        pending_wrap_ = false;
        Cell& cell = at(row_, column_);
        cell = pen_;
        cell.text = text;
        if (column_ < columns_ - 1) {
            ++column_;
        } else if (autowrap_) {
            if (xenl_) {
                pending_wrap_ = true;
            } else {
                column_ = 0;
                line_feed();
            }
        }
    }

    static std::string line_drawing(char c)
    {
        static const std::string_view keys = "lkmjqxtuvwn";
        static const char32_t shapes[] = {U'┌', U'┐', U'└', U'┘', U'─', U'│', U'├', U'┤', U'┴', U'┬', U'┼'};
        std::string text;
        const auto found = keys.find(c);
        if (found == std::string_view::npos)
            return std::string("acs:") + c;
        append_utf8(text, shapes[found]);
        return text;
    }

    std::size_t escape(std::string_view bytes, std::size_t at)
    {
        if (at >= bytes.size()) {
            unknown_.push_back("lone ESC");
            return at;
        }
        const char kind = bytes[at];
        if (kind == '(' || kind == ')') {
            const bool drawing = at + 1 < bytes.size() && bytes[at + 1] == '0';
            (kind == '(' ? g0_line_drawing_ : g1_line_drawing_) = drawing;
            return at + 2;
        }
        if (kind != '[') {
            unknown_.push_back(std::string("ESC ") + kind);
            return at + 1;
        }
        std::string parameters;
        std::string intermediate;
        ++at;
        while (at < bytes.size() && bytes[at] >= 0x30 && bytes[at] <= 0x3f)
            parameters += bytes[at++];
        while (at < bytes.size() && bytes[at] >= 0x20 && bytes[at] <= 0x2f)
            intermediate += bytes[at++];
        if (at >= bytes.size()) {
            unknown_.push_back("cut CSI");
            return at;
        }
        csi(parameters, intermediate, bytes[at]);
        return at + 1;
    }

    static std::vector<int> numbers(std::string_view text)
    {
        std::vector<int> values;
        int value = -1;
        for (char c : text) {
            if (c == ';') {
                values.push_back(value);
                value = -1;
            } else if (c >= '0' && c <= '9') {
                value = (value < 0 ? 0 : value * 10) + (c - '0');
            }
        }
        values.push_back(value);
        return values;
    }

    void csi(const std::string& parameters, const std::string& intermediate, char final)
    {
        const bool is_private = !parameters.empty() && parameters[0] == '?';
        const std::vector<int> n = numbers(is_private ? parameters.substr(1) : parameters);
        auto arg = [&](std::size_t index, int fallback) {
            return index < n.size() && n[index] >= 0 ? n[index] : fallback;
        };
        if (intermediate == " " && final == 'q') {
            cursor_shape_ = arg(0, 0);
            return;
        }
        switch (final) {
        case 'H':
            row_ = std::clamp(arg(0, 1), 1, rows_) - 1;
            column_ = std::clamp(arg(1, 1), 1, columns_) - 1;
            pending_wrap_ = false;
            return;
        case 'r':
            top_ = arg(0, 1) - 1;
            bottom_ = arg(1, rows_) - 1;
            row_ = column_ = 0;
            pending_wrap_ = false;
            return;
        case 'J':
            for (int row = arg(0, 0) == 2 ? 0 : row_; row < rows_; ++row)
                for (int column = (arg(0, 0) == 0 && row == row_) ? column_ : 0; column < columns_; ++column)
                    at(row, column) = erased();
            return;
        case 'K':
            for (int column = column_; column < columns_; ++column)
                at(row_, column) = erased();
            return;
        case 'S':
            for (int count = arg(0, 1); count > 0; --count)
                scroll_up();
            return;
        case 'm':
            sgr(n);
            return;
        case 'h':
        case 'l':
            if (is_private && arg(0, 0) == 7)
                autowrap_ = final == 'h';
            return;
        }
        unknown_.push_back("CSI " + parameters + intermediate + final);
    }

    void sgr(const std::vector<int>& n)
    {
        for (std::size_t i = 0; i < n.size(); ++i) {
            const int code = n[i] < 0 ? 0 : n[i];
            if (code == 0) {
                pen_.foreground = pen_.background = -1;
                pen_.bold = pen_.blink = false;
            } else if (code == 1) {
                pen_.bold = true;
            } else if (code == 5) {
                pen_.blink = true;
            } else if (code >= 30 && code <= 37) {
                pen_.foreground = code - 30;
            } else if (code >= 40 && code <= 47) {
                pen_.background = code - 40;
            } else if (code >= 90 && code <= 97) {
                pen_.foreground = code - 90 + 8;
            } else if (code >= 100 && code <= 107) {
                pen_.background = code - 100 + 8;
            } else if ((code == 38 || code == 48) && i + 2 < n.size() && n[i + 1] == 5) {
                (code == 38 ? pen_.foreground : pen_.background) = n[i + 2];
                i += 2;
            } else if (code == 39) {
                pen_.foreground = -1;
            } else if (code == 49) {
                pen_.background = -1;
            } else {
                unknown_.push_back("SGR " + std::to_string(code));
            }
        }
    }

    int rows_;
    int columns_;
    bool bce_;
    bool xenl_;
    bool autowrap_;
    int top_ = 0;
    int bottom_;
    int row_ = 0;
    int column_ = 0;
    bool pending_wrap_ = false;
    bool shifted_ = false;
    bool g0_line_drawing_ = false;
    bool g1_line_drawing_ = false;
    int cursor_shape_ = 0;
    Cell pen_{" ", -1, -1, false, false};
    std::vector<Cell> cells_;
    int scrolls_ = 0;
    int bells_ = 0;
    std::vector<std::string> unknown_;
};

// The model as the same dump: its glyphs, and its colours in the format
// of VtScreen::row_colours.
std::string model_text(const ScreenModel& model, int row, int width)
{
    std::string text;
    for (int column = 1; column <= width; ++column)
        append_utf8(text, cp437_to_unicode(model.cell(row, column).code));
    return text;
}

std::string model_colours(const ScreenModel& model, int row, int width)
{
    std::string text;
    for (int column = 1; column <= width; ++column) {
        const Cell& cell = model.cell(row, column);
        const bool blank = cp437_to_unicode(cell.code) == U' ';
        text += "0123456789ABCDEF"[cell.colours.background | (cell.colours.blink && !blank ? 8 : 0)];
        text += blank ? '.' : "0123456789ABCDEF"[cell.colours.foreground];
    }
    return text;
}

std::string dump_terminal(const VtScreen& vt, TerminalSize size)
{
    std::string text;
    const int width = std::min(size.columns, kScreenColumns);
    for (int row = 0; row < std::min(size.rows, kScreenRows); ++row)
        text += vt.row_text(row, width) + "  " + vt.row_colours(row, width) + "\n";
    return text;
}

std::string dump_model(const ScreenModel& model, TerminalSize size)
{
    std::string text;
    const int width = std::min(size.columns, kScreenColumns);
    for (int row = 1; row <= std::min(size.rows, kScreenRows); ++row)
        text += model_text(model, row, width) + "  " + model_colours(model, row, width) + "\n";
    return text;
}

// Terminals the renderer must draw on, as terminfo describes them.
TerminalCaps terminal(const char* name)
{
    TerminalCaps caps = load_terminal_caps(name, -1);
    caps.utf8 = true;
    return caps;
}

// The screen as the program paints its menu, on a console nobody sees.
ScreenModel painted_menu(ColourPair colours)
{
    NullDisplay display;
    test::ScriptedKeys keys;
    Console console(display, keys);
    paint_menu(console, colours);
    return console.model();
}

// A renderer and the terminal it draws on.
class Mirror {
public:
    explicit Mirror(TerminalCaps caps, TerminalSize size = {})
        : caps_(caps), size_(size), renderer_(caps, size), vt_(size, caps)
    {
    }

    std::string update(const ScreenModel& model)
    {
        std::string bytes = renderer_.render(model);
        vt_.feed(bytes);
        return bytes;
    }

    void resize(TerminalSize size)
    {
        size_ = size;
        renderer_.resize(size);
        vt_ = VtScreen(size, caps_);
    }

    // The screen as the model has it, and the cursor where the renderer
    // puts it back for what comes after the program: a hidden cursor is
    // left wherever drawing took it until then.
    ::testing::AssertionResult shows(const ScreenModel& model)
    {
        vt_.feed(renderer_.cursor_to_model(model));
        const std::string shown = dump_terminal(vt_, size_);
        const std::string wanted = dump_model(model, size_);
        if (shown != wanted)
            return ::testing::AssertionFailure() << "terminal shows\n" << shown << "model has\n" << wanted;
        if (!vt_.unknown().empty())
            return ::testing::AssertionFailure() << "terminal did not understand " << vt_.unknown().front();
        const CursorPosition cursor = model.cursor();
        const CursorPosition expected{std::min(cursor.row, size_.rows),
                                      std::min({cursor.column, kScreenColumns, size_.columns})};
        if (vt_.cursor() != expected)
            return ::testing::AssertionFailure() << "cursor at " << vt_.cursor().row << "," << vt_.cursor().column
                                                 << " but model has " << expected.row << "," << expected.column;
        return ::testing::AssertionSuccess();
    }

    const VtScreen& vt() const { return vt_; }
    void vt_feed(std::string_view bytes) { vt_.feed(bytes); }
    TerminalRenderer& renderer() { return renderer_; }

private:
    TerminalCaps caps_;
    TerminalSize size_;
    TerminalRenderer renderer_;
    VtScreen vt_;
};

int count_of(std::string_view text, std::string_view part)
{
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

class EveryTerminal : public ::testing::TestWithParam<const char*> {};

INSTANTIATE_TEST_SUITE_P(Terminfo, EveryTerminal,
                         ::testing::Values("xterm-256color", "tmux-256color", "screen-256color", "linux", "xterm",
                                           "rxvt-unicode-256color", "screen-bce"),
                         [](const auto& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

TEST_P(EveryTerminal, FirstUpdateDrawsTheMenuOverWhatever)
{
    for (const ColourPair colours : {kMenuColours, kMonochromeColours}) {
        Mirror mirror(terminal(GetParam()));
        const ScreenModel model = painted_menu(colours);
        // The whole menu, in its colours, is there to be drawn.
        const CellColours menu{static_cast<std::uint8_t>(colours.foreground),
                               static_cast<std::uint8_t>(colours.background)};
        for (int row = 1; row <= 24; ++row) {
            EXPECT_EQ(model.row_text(row), menu_rows()[static_cast<std::size_t>(row - 1)]) << "row " << row;
            EXPECT_EQ(model.cell(row, 80).colours, menu) << "row " << row;
        }
        mirror.update(model);
        EXPECT_TRUE(mirror.shows(model));
    }
}

// A long run of random console operations, each update checked: whatever
// the model does, the terminal ends up showing it.
TEST_P(EveryTerminal, FollowsRandomWritesScrollsAndClears)
{
    Mirror mirror(terminal(GetParam()));
    ScreenModel model;
    std::mt19937 random(20240601);
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    for (int step = 0; step < 250; ++step) {
        for (int op = pick(1, 4); op > 0; --op) {
            switch (pick(0, 9)) {
            case 0:
                model.set_colour(pick(0, 31), pick(0, 15));
                break;
            case 1:
            case 2:
                model.move_cursor(pick(1, 25), pick(1, 80));
                break;
            case 3: {
                std::string text;
                for (int n = pick(1, 100); n > 0; --n)
                    text += static_cast<char>(pick(0, 255));
                model.write_text(text);
                break;
            }
            case 4:
                model.new_line();
                break;
            case 5:
                if (pick(0, 5) == 0)
                    model.clear();
                break;
            default:
                model.write_text(std::string(static_cast<std::size_t>(pick(1, 90)), static_cast<char>(pick(32, 254))));
            }
        }
        mirror.update(model);
        ASSERT_TRUE(mirror.shows(model)) << "after step " << step;
    }
}

TEST_P(EveryTerminal, ScrollOfThePrintAreaIsSentAsAScroll)
{
    const TerminalCaps caps = terminal(GetParam());
    Mirror mirror(caps);
    ScreenModel model = painted_menu(kMenuColours);
    model.move_cursor(25, 1);
    model.write_text("row 25 stays");
    mirror.update(model);

    for (int lines : {1, 3}) {
        model.move_cursor(24, 1);
        for (int n = 0; n < lines; ++n)
            { model.write_text("new"); model.new_line(); }
        const std::string bytes = mirror.update(model);
        EXPECT_TRUE(mirror.shows(model));
        EXPECT_EQ(count_of(bytes, expand_cap(caps.change_scroll_region, 0, 23)), 1);
        EXPECT_EQ(count_of(bytes, expand_cap(caps.change_scroll_region, 0, 24)), 1);
        // The rows that moved are not sent again: far fewer bytes than
        // the 1920 cells of a repaint.
        EXPECT_LT(bytes.size(), 120u + 250u * lines) << bytes.size();
    }
}

// A terminal larger than the screen: what lies right of column 80 and
// below row 25 keeps the clear's grey on black (or the terminal's own
// colours where it clears in those), never the menu's blue, after the
// first paint, a scroll of the print area and a redraw from nothing.
TEST_P(EveryTerminal, OutsideTheScreenKeepsTheClearsColours)
{
    const TerminalSize size{30, 100};
    Mirror mirror(terminal(GetParam()), size);
    ScreenModel model = painted_menu(kMenuColours);
    const auto outside_backgrounds = [&] {
        std::string found;
        for (int row = 0; row < size.rows; ++row) {
            const std::string colours = mirror.vt().row_colours(row, size.columns);
            for (int column = row < kScreenRows ? kScreenColumns : 0; column < size.columns; ++column)
                if (found.find(colours[static_cast<std::size_t>(2 * column)]) == std::string::npos)
                    found += colours[static_cast<std::size_t>(2 * column)];
        }
        return found;
    };
    const auto grey_on_black_or_default = [](const std::string& backgrounds) {
        return backgrounds.find_first_not_of("0d") == std::string::npos;
    };

    mirror.update(model);
    EXPECT_TRUE(mirror.shows(model));
    EXPECT_PRED1(grey_on_black_or_default, outside_backgrounds());

    model.move_cursor(24, 1);
    for (int n = 0; n < 3; ++n) {
        model.write_text("Left Margin (Column):5");
        model.new_line();
    }
    mirror.update(model);
    EXPECT_TRUE(mirror.shows(model));
    EXPECT_PRED1(grey_on_black_or_default, outside_backgrounds());

    mirror.renderer().invalidate();
    mirror.update(model);
    EXPECT_TRUE(mirror.shows(model));
    EXPECT_PRED1(grey_on_black_or_default, outside_backgrounds());
}

// The clear comes before the menu's colours are set: grey on black.
TEST(TerminalRenderer, ClearsInGreyOnBlackBeforeTheMenusColours)
{
    const TerminalCaps caps = terminal("xterm-256color");
    ASSERT_TRUE(caps.back_color_erase);
    TerminalRenderer renderer(caps);
    const std::string bytes = renderer.render(painted_menu(kMenuColours));
    const std::size_t clear = bytes.find(caps.clear_screen);
    ASSERT_NE(clear, std::string::npos);
    const std::string before = bytes.substr(0, clear);
    EXPECT_NE(before.find(expand_cap(caps.set_a_background, 0)), std::string::npos) << before;
    EXPECT_EQ(before.find(expand_cap(caps.set_a_background, 4)), std::string::npos) << before;
}

TEST_P(EveryTerminal, SecondUpdateSendsOnlyTheChange)
{
    Mirror mirror(terminal(GetParam()));
    ScreenModel model = painted_menu(kMenuColours);
    mirror.update(model);
    EXPECT_EQ(mirror.update(model), "") << "nothing changed, nothing sent";

    model.move_cursor(23, 3);
    model.write_text("Left margin? ");
    const std::string bytes = mirror.update(model);
    EXPECT_TRUE(mirror.shows(model));
    EXPECT_NE(bytes.find("Left margin?"), std::string::npos);
    EXPECT_LT(bytes.size(), 40u) << bytes.size();

    model.move_cursor(23, 3);
    model.write_text(std::string(32, ' '));
    mirror.update(model);
    EXPECT_TRUE(mirror.shows(model));
}

// After every key the prompt row is blanked; on a blank prompt row that
// changes nothing, and the terminal is sent nothing, the first time too.
TEST_P(EveryTerminal, AKeyThatChangesNothingSendsNothing)
{
    Mirror mirror(terminal(GetParam()));
    ScreenModel model = painted_menu(kMenuColours);
    mirror.update(model);
    for (int key = 0; key < 2; ++key) {
        model.move_cursor(23, 3);
        model.write_text(std::string(32, ' '));
        EXPECT_EQ(mirror.update(model), "") << "key " << key;
    }
    EXPECT_TRUE(mirror.shows(model));
}

// A terminal without civis shows its cursor all the time: it stands on a
// blank cell, never on a character of the menu, and moves only when the
// screen does. Shown for the line editor, it goes where the model has it.
TEST(TerminalRenderer, ACursorThatCannotBeHiddenIsParkedOnABlankCell)
{
    TerminalCaps made_up = terminal("xterm-256color");
    made_up.cursor_invisible.clear();
    std::vector<std::pair<std::string, TerminalCaps>> terminals{{"xterm without civis", made_up}};
    if (const TerminalCaps vt100 = terminal("vt100"); vt100.cursor_invisible.empty() && !vt100.cursor_address.empty())
        terminals.emplace_back("vt100", vt100);
    for (const auto& [name, caps] : terminals) {
        for (const TerminalSize size : {TerminalSize{25, 80}, TerminalSize{24, 80}}) {
            SCOPED_TRACE(name + " with " + std::to_string(size.rows) + " rows");
            Mirror mirror(caps, size);
            ScreenModel model = painted_menu(kMenuColours);
            mirror.update(model);
            const CursorPosition parked = mirror.vt().cursor();
            EXPECT_EQ(model.cell(parked.row, parked.column).code, ' ') << parked.row << "," << parked.column;
            EXPECT_LE(parked.row, size.rows);

            model.move_cursor(23, 3);
            model.write_text(std::string(32, ' '));
            EXPECT_EQ(mirror.update(model), "");

            model.move_cursor(23, 3);
            model.write_text("Left margin? ");
            mirror.update(model);
            EXPECT_EQ(model.cell(mirror.vt().cursor().row, mirror.vt().cursor().column).code, ' ');
            mirror.vt_feed(mirror.renderer().cursor_style(CursorStyle::Underline));
            mirror.vt_feed(mirror.renderer().settle_cursor(model));
            EXPECT_EQ(mirror.vt().cursor(), (CursorPosition{23, 16}));
        }
    }
}

TEST_P(EveryTerminal, ResizeDrawsEverythingAgain)
{
    const TerminalCaps caps = terminal(GetParam());
    Mirror mirror(caps);
    ScreenModel model = painted_menu(kMenuColours);
    mirror.update(model);

    // Smaller: the top-left part that fits, nothing past the edges.
    mirror.resize({20, 60});
    mirror.update(model);
    EXPECT_TRUE(mirror.shows(model));
    EXPECT_EQ(mirror.vt().scrolls(), 0);

    // A scroll on a terminal too short for the print area still shows.
    model.move_cursor(24, 1);
    model.write_text("x");
    model.new_line();
    mirror.update(model);
    EXPECT_TRUE(mirror.shows(model));

    mirror.resize({25, 80});
    mirror.update(model);
    EXPECT_TRUE(mirror.shows(model));
    EXPECT_EQ(mirror.vt().scrolls(), 0);
}

TEST(TerminalRenderer, BottomRightCellNeverScrollsTheTerminal)
{
    // tmux has no rmam but xenl; a plain am terminal has neither.
    TerminalCaps no_xenl = ansi_terminal_caps();
    no_xenl.utf8 = true;
    no_xenl.exit_am_mode.clear();
    no_xenl.eat_newline_glitch = false;
    const std::vector<TerminalCaps> terminals{terminal("xterm-256color"), terminal("tmux-256color"), no_xenl};
    for (std::size_t index = 0; index < terminals.size(); ++index) {
        const TerminalCaps& caps = terminals[index];
        Mirror mirror(caps);
        ScreenModel model;
        model.move_cursor(25, 78);
        model.write_text("abc");
        model.move_cursor(1, 1);
        model.write_text("top");
        mirror.update(model);
        EXPECT_EQ(mirror.vt().scrolls(), 0);
        EXPECT_EQ(mirror.vt().row_text(0, 3), "top");
        if (index + 1 < terminals.size()) {
            EXPECT_TRUE(mirror.shows(model));
        } else {
            // That cell cannot be written there; the rest is.
            EXPECT_EQ(mirror.vt().row_text(24, 80).substr(77, 2), "ab");
        }
    }
}

TEST(TerminalRenderer, ColoursAreAlwaysSetExplicitly)
{
    const TerminalCaps caps = terminal("xterm-256color");
    Mirror mirror(caps);
    ScreenModel model;  // grey on black, as at start
    model.write_text("grey");
    const std::string bytes = mirror.update(model);
    EXPECT_NE(bytes.find(expand_cap(caps.set_a_foreground, 7)), std::string::npos);
    EXPECT_NE(bytes.find(expand_cap(caps.set_a_background, 0)), std::string::npos);
    EXPECT_EQ(bytes.find(caps.orig_pair), std::string::npos) << "never the terminal's own colours";
    EXPECT_TRUE(mirror.shows(model));
}

struct ColourCase {
    const char* terminal;
    int foreground;
    int background;
    std::string foreground_sgr;  // what the terminal gets for the foreground
};

class PcColours : public ::testing::TestWithParam<ColourCase> {};

INSTANTIATE_TEST_SUITE_P(
    Palette, PcColours,
    ::testing::Values(ColourCase{"xterm-256color", 14, 1, "\x1b[93m"},  // yellow: bright ANSI 3
                      ColourCase{"xterm-256color", 1, 4, "\x1b[34m"},   // blue is ANSI 4
                      ColourCase{"xterm-256color", 6, 3, "\x1b[33m"},   // brown is ANSI 3
                      ColourCase{"xterm-256color", 9, 0, "\x1b[94m"},   // light blue
                      ColourCase{"linux", 14, 1, "\x1b[1m"},            // 8 colours: bright is bold
                      ColourCase{"linux", 12, 0, "\x1b[31m"}));

TEST_P(PcColours, MapToTheTerminalsColours)
{
    const ColourCase& c = GetParam();
    Mirror mirror(terminal(c.terminal));
    ScreenModel model;
    model.set_colour(c.foreground, c.background);
    model.write_text("text");
    const std::string bytes = mirror.update(model);
    EXPECT_NE(bytes.find(c.foreground_sgr), std::string::npos);
    EXPECT_TRUE(mirror.shows(model));
}

TEST(TerminalRenderer, BlinkUsesTheBlinkCapability)
{
    const TerminalCaps caps = terminal("xterm-256color");
    Mirror mirror(caps);
    ScreenModel model;
    model.set_colour(30, 1);  // blinking yellow on blue
    model.write_text("blink");
    model.set_colour(14, 1);
    model.write_text("steady");
    const std::string bytes = mirror.update(model);
    EXPECT_EQ(count_of(bytes, caps.enter_blink_mode), 1);
    EXPECT_TRUE(mirror.shows(model));
}

TEST(TerminalRenderer, WithoutBceClearsAreWrittenAsSpaces)
{
    const TerminalCaps caps = terminal("tmux-256color");
    ASSERT_FALSE(caps.back_color_erase);
    Mirror mirror(caps);
    ScreenModel model;
    model.set_colour(14, 1);
    model.clear();
    mirror.update(model);
    EXPECT_TRUE(mirror.shows(model));  // a default-coloured blank would show as 'd'

    model.move_cursor(24, 1);
    model.new_line();
    mirror.update(model);
    EXPECT_TRUE(mirror.shows(model));
}

TEST(TerminalRenderer, BellSoundsOncePerUpdateThatRangIt)
{
    Mirror mirror(terminal("xterm-256color"));
    ScreenModel model;
    mirror.update(model);
    model.write_text("\a\a");
    mirror.update(model);
    EXPECT_EQ(mirror.vt().bells(), 1);
    mirror.update(model);
    EXPECT_EQ(mirror.vt().bells(), 1);
}

struct GlyphCase {
    std::uint8_t code;
    const char* utf8;
};

class BoxGlyphs : public ::testing::TestWithParam<GlyphCase> {};

INSTANTIATE_TEST_SUITE_P(
    Frame, BoxGlyphs,
    ::testing::Values(GlyphCase{0xC9, "╔"}, GlyphCase{0xBB, "╗"}, GlyphCase{0xC8, "╚"}, GlyphCase{0xBC, "╝"},
                      GlyphCase{0xCD, "═"}, GlyphCase{0xBA, "║"}, GlyphCase{0xCC, "╠"}, GlyphCase{0xB9, "╣"},
                      GlyphCase{0xCB, "╦"}, GlyphCase{0xCA, "╩"}, GlyphCase{0xC4, "─"}, GlyphCase{0xB3, "│"},
                      GlyphCase{0x01, "☺"}, GlyphCase{0x7F, "⌂"}, GlyphCase{0xE1, "ß"}));

TEST_P(BoxGlyphs, AreTheirUnicodeCharactersOnUtf8)
{
    TerminalCaps caps = terminal("xterm-256color");
    EXPECT_EQ(glyph_for(GetParam().code, caps), (Glyph{GetParam().utf8, false}));
}

TEST(TerminalRenderer, WithoutUtf8TheFrameUsesLineDrawing)
{
    TerminalCaps caps = terminal("xterm-256color");
    caps.utf8 = false;
    EXPECT_EQ(glyph_for(0xC9, caps), (Glyph{"l", true}));  // double and single corners alike
    EXPECT_EQ(glyph_for(0xDA, caps), (Glyph{"l", true}));
    EXPECT_EQ(glyph_for(0xCD, caps), (Glyph{"q", true}));
    EXPECT_EQ(glyph_for(0xBA, caps), (Glyph{"x", true}));
    EXPECT_EQ(glyph_for(0xCB, caps), (Glyph{"w", true}));
    EXPECT_EQ(glyph_for('A', caps), (Glyph{"A", false}));
    EXPECT_EQ(glyph_for(0x82, caps), (Glyph{"e", false}));  // é
    EXPECT_EQ(glyph_for(0x7F, caps).text.size(), 1u);

    Mirror mirror(caps);
    ScreenModel model;
    model.write_text("\xC9\xCD\xCD\xBBok\xBA");
    const std::string bytes = mirror.update(model);
    EXPECT_EQ(mirror.vt().row_text(0, 7), "┌──┐ok│");
    EXPECT_EQ(count_of(bytes, caps.enter_alt_charset), 2);

    // No line-drawing set at all: ASCII.
    caps.acs_chars.clear();
    EXPECT_EQ(glyph_for(0xC9, caps), (Glyph{"+", false}));
    EXPECT_EQ(glyph_for(0xCD, caps), (Glyph{"-", false}));
    EXPECT_EQ(glyph_for(0xBA, caps), (Glyph{"|", false}));
}

TEST(TerminalRenderer, WithoutUtf8TheLineDrawingExtrasOrTheirAsciiStandIns)
{
    struct Case {
        std::uint8_t code;
        char line_drawing;  // the VT100 graphics character for it
        char ascii;         // where the terminal has no such character
    };
    const Case cases[] = {
        {4, '`', '*'},    // ♦
        {7, '~', '*'},    // •
        {24, '-', '^'},   // ↑
        {25, '.', 'v'},   // ↓
        {26, '+', '>'},   // →
        {27, ',', '<'},   // ←
        {156, '}', 'L'},  // £
        {176, 'h', '#'},  // ░
        {177, 'a', '#'},  // ▒
        {178, 'a', '#'},  // ▓
        {219, '0', '#'},  // █
        {227, '{', 'p'},  // π
        {241, 'g', '+'},  // ±
        {242, 'z', '>'},  // ≥
        {243, 'y', '<'},  // ≤
        {248, 'f', 'o'},  // °
    };
    TerminalCaps caps = terminal("xterm-256color");
    caps.utf8 = false;
    // A terminal that draws every graphics character as itself.
    caps.acs_chars = "``aaffgghhjjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~,,..--++00";
    for (const Case& c : cases)
        EXPECT_EQ(glyph_for(c.code, caps), (Glyph{std::string(1, c.line_drawing), true})) << int(c.code);
    // One that draws them with other characters of its own.
    caps.acs_chars = "a1h2";
    EXPECT_EQ(glyph_for(177, caps), (Glyph{"1", true}));
    EXPECT_EQ(glyph_for(176, caps), (Glyph{"2", true}));
    EXPECT_EQ(glyph_for(242, caps), (Glyph{">", false}));
    // None at all.
    caps.acs_chars.clear();
    for (const Case& c : cases)
        EXPECT_EQ(glyph_for(c.code, caps), (Glyph{std::string(1, c.ascii), false})) << int(c.code);
}

TEST(TerminalRenderer, CursorShapeChangesOnlyWhereItsOriginalIsKnown)
{
    const TerminalCaps xterm = terminal("xterm-256color");
    TerminalRenderer unknown(xterm);
    EXPECT_EQ(unknown.cursor_style(CursorStyle::Hidden), "") << "hidden from the start";
    EXPECT_EQ(unknown.cursor_style(CursorStyle::Underline), xterm.cursor_normal);
    EXPECT_EQ(unknown.cursor_style(CursorStyle::HalfBlock), xterm.cursor_normal + xterm.cursor_visible);
    EXPECT_FALSE(unknown.cursor_shape_changed());
    EXPECT_EQ(unknown.original_cursor_shape(), "");

    TerminalRenderer known(xterm);
    known.know_original_cursor_shape(0);
    EXPECT_EQ(known.cursor_style(CursorStyle::Underline), "\x1b[4 q" + xterm.cursor_normal);
    EXPECT_EQ(known.cursor_style(CursorStyle::HalfBlock), "\x1b[2 q" + xterm.cursor_normal);
    EXPECT_TRUE(known.cursor_shape_changed());
    EXPECT_EQ(known.cursor_style(CursorStyle::Hidden), xterm.cursor_invisible);
    EXPECT_EQ(known.original_cursor_shape(), "\x1b[0 q");

    const TerminalCaps linux_console = terminal("linux");
    TerminalRenderer plain(linux_console);
    plain.know_original_cursor_shape(4);
    EXPECT_EQ(plain.cursor_style(CursorStyle::HalfBlock), linux_console.cursor_normal + linux_console.cursor_visible);
    EXPECT_EQ(plain.cursor_style(CursorStyle::Underline), linux_console.cursor_normal);
    EXPECT_FALSE(plain.cursor_shape_changed());
}

TEST(TerminalRenderer, InvalidateRedrawsOverAGarbledTerminal)
{
    const TerminalCaps caps = terminal("xterm-256color");
    Mirror mirror(caps);
    ScreenModel model = painted_menu(kMenuColours);
    mirror.update(model);
    mirror.resize({25, 80});  // a fresh terminal full of junk
    mirror.update(model);
    EXPECT_TRUE(mirror.shows(model));
}

}  // namespace
}  // namespace qv
