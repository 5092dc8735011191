// The screen model mirrored on a terminal. The renderer remembers what the
// terminal is believed to show and sends only the difference; it makes
// bytes and never touches a descriptor, so tests read what it would send.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "terminal/terminfo_caps.h"
#include "screen/display.h"
#include "screen/screen_model.h"

namespace qv {

class TerminalSession;

// How one code page 437 byte is sent: its text, and whether it is a
// character of the terminal's line-drawing set.
struct Glyph {
    std::string text;
    bool line_drawing = false;
    bool operator==(const Glyph&) const = default;
};

// UTF-8 terminals get the byte's own glyph; others get ASCII, with the
// box-drawing bytes drawn in the terminal's line-drawing set where it has
// one.
Glyph glyph_for(std::uint8_t code, const TerminalCaps& caps);

// A terminal smaller than 80 by 25 shows the top-left part of the screen
// that fits; nothing is drawn past its edges, so no write can wrap or
// scroll it, and the next resize draws everything again.
class TerminalRenderer {
public:
    explicit TerminalRenderer(TerminalCaps caps, TerminalSize size = {});

    // The bytes that bring the terminal up to date with the model. The
    // cursor is left where the model has it, except that a hidden one is
    // not moved when nothing else is sent, and one the terminal cannot
    // hide is parked on a blank cell.
    std::string render(const ScreenModel& model);
    // The bytes that put the cursor where render leaves it, for a change
    // of cursor style.
    std::string settle_cursor(const ScreenModel& model);
    // The bytes that put the cursor where the model has it, shown or not:
    // where what is written after the program starts.
    std::string cursor_to_model(const ScreenModel& model);
    // Forget what the terminal shows; the next render draws it all.
    void invalidate();
    void resize(TerminalSize size);
    TerminalSize size() const { return size_; }

    CursorStyle style() const { return style_; }
    // The bytes that give the cursor this look ("" if it has it already).
    std::string cursor_style(CursorStyle style);
    // The bytes that give the cursor its look again after the terminal
    // was reset behind the renderer's back.
    std::string reassert_cursor_style();
    // The cursor's shape before the program, as the terminal named it (a
    // DECSCUSR number). Only a known shape is ever changed (Ss), for only
    // that one can be given back; otherwise the cursor is shown and hidden
    // in the shape it has.
    void know_original_cursor_shape(int shape) { original_shape_ = shape; }
    // Whether the cursor shape has been changed.
    bool cursor_shape_changed() const { return shape_changed_; }
    // The bytes that give the cursor its shape from before the program.
    std::string original_cursor_shape() const;

    const TerminalCaps& caps() const { return caps_; }

private:
    struct Rendition {
        bool bold = false;
        bool blink = false;
        bool line_drawing = false;
        int foreground = -1;  // terminal colour numbers; -1 unknown
        int background = -1;
        bool operator==(const Rendition&) const = default;
    };
    struct Place {
        int row = 0;  // 0-based
        int column = 0;
        bool operator==(const Place&) const = default;
    };
    using Shown = std::array<std::array<std::optional<Cell>, kScreenColumns>, kScreenRows>;

    Rendition rendition_for(const Cell& cell) const;
    bool has_colours() const;
    bool wider_than_screen() const;
    int visible_rows() const;
    int visible_columns() const;

    void clear_all();
    bool scroll_print_area(const ScreenModel& model, std::uint64_t count);
    void draw_row(const ScreenModel& model, int row);
    bool erase_rest_of_row(const ScreenModel& model, int row, int column);
    void put(const Cell& cell, int row, int column);  // at the cursor
    void move_to(Place place, const ScreenModel& model);
    void move_to_model_cursor(const ScreenModel& model);
    void settle(const ScreenModel& model);
    void set_pen(const Rendition& want);
    std::string style_bytes(CursorStyle style);
    std::string shape_bytes(int shape);

    TerminalCaps caps_;
    TerminalSize size_;
    std::array<Glyph, 256> glyphs_;
    bool uses_line_drawing_ = false;

    Shown shown_{};
    std::optional<Place> cursor_;
    std::optional<Rendition> pen_;
    std::optional<std::uint64_t> scrolls_;
    std::uint64_t clears_ = 0;
    std::uint64_t bells_ = 0;
    CursorStyle style_ = CursorStyle::Hidden;
    bool shape_changed_ = false;
    std::optional<int> original_shape_;
    std::string out_;
};

// The display on the terminal of standard output: each update is one
// write of what changed.
class TerminalDisplay final : public Display {
public:
    TerminalDisplay(TerminalRenderer renderer, TerminalSession& session);

    void update(const ScreenModel& model) override;
    void set_cursor_style(CursorStyle style) override;
    // The terminal has named its cursor shape from before the program.
    void know_original_cursor_shape(int shape) { renderer_.know_original_cursor_shape(shape); }

    // Draws the last model again from nothing: after a resize (new size
    // given) or when the terminal was reset while the program was stopped.
    void redraw(std::optional<TerminalSize> size);
    // Puts the cursor where the model has it, for what is written after
    // the program (the shell's prompt).
    void give_cursor_back();
    // The terminal now shows text the model does not have (the failure
    // report, written where the model's cursor is); nothing is drawn over
    // it any more.
    void freeze()
    {
        give_cursor_back();
        frozen_ = true;
    }

private:
    // Sends the bytes; the first change of the cursor's shape among them
    // leaves its undo with the session.
    void send_cursor_bytes(const std::string& bytes, bool shape_was_changed);

    TerminalRenderer renderer_;
    TerminalSession& session_;
    std::optional<ScreenModel> last_;
    bool frozen_ = false;
};

}  // namespace qv
