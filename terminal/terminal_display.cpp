#include "terminal/terminal_display.h"

#include <algorithm>
#include <map>
#include <string_view>

#include "terminal/terminal_session.h"
#include "screen/cp437.h"

namespace qv {

namespace {

// PC colour number (0 to 7) to ANSI colour number: the PC puts blue in
// bit 0, ANSI puts red there.
constexpr std::array<int, 8> kAnsiColour{0, 4, 2, 6, 1, 5, 3, 7};

// ASCII stand-ins for terminals that are not UTF-8.
constexpr std::string_view kAsciiLow = " oo*****ooo????*><|!PS_|^v><L-^v";
constexpr std::string_view kAsciiHigh =
    "CueaaaaceeeiiiAA"   // 128
    "EaAooouuyOUcLYPf"   // 144
    "aiounNao?--?" "?!<>"  // 160
    "###|++++++|+++++"   // 176
    "++++-++++++++-++"   // 192
    "+++++++++++#####"   // 208
    "aBGpSsutFOOd8fen"   // 224
    "=+><()/~o..vn2# ";  // 240

// The line-drawing character (VT100 graphics set) for each box byte
// 179 to 218; single and double lines look alike there.
constexpr std::string_view kBoxLineDrawing = "xuuukkuxkjjjkmvwtqnttmlvwtqnvvwwmmllnnjl";

static_assert(kAsciiLow.size() == 32 && kAsciiHigh.size() == 128 && kBoxLineDrawing.size() == 40);

// Other bytes the line-drawing set has a shape for.
struct LineDrawingExtra {
    std::uint8_t code;
    char character;
};
constexpr std::array<LineDrawingExtra, 16> kLineDrawingExtras{{
    {4, '`'},     {7, '~'},   {24, '-'},  {25, '.'},  {26, '+'},  {27, ','},
    {156, '}'},   {176, 'h'}, {177, 'a'}, {178, 'a'}, {219, '0'}, {227, '{'},
    {241, 'g'},   {242, 'z'}, {243, 'y'}, {248, 'f'},
}};

std::optional<char> line_drawing_for(std::uint8_t code)
{
    if (code >= 179 && code <= 218)
        return kBoxLineDrawing[code - 179];
    for (const LineDrawingExtra& extra : kLineDrawingExtras)
        if (extra.code == code)
            return extra.character;
    return std::nullopt;
}

char ascii_for(std::uint8_t code)
{
    if (code < 32)
        return kAsciiLow[code];
    if (code < 127)
        return static_cast<char>(code);
    if (code == 127)
        return '^';
    return kAsciiHigh[code - 128];
}

// What the terminal's acsc says it draws for each line-drawing character.
std::map<char, char> line_drawing_set(const TerminalCaps& caps)
{
    std::map<char, char> set;
    if (caps.enter_alt_charset.empty() || caps.exit_alt_charset.empty())
        return set;
    for (std::size_t at = 0; at + 1 < caps.acs_chars.size(); at += 2)
        set[caps.acs_chars[at]] = caps.acs_chars[at + 1];
    return set;
}

Glyph glyph_in(std::uint8_t code, const TerminalCaps& caps, const std::map<char, char>& line_drawing)
{
    if (caps.utf8) {
        std::string text;
        append_utf8(text, cp437_to_unicode(code));
        return {text, false};
    }
    if (code >= 32 && code < 127)
        return {std::string(1, static_cast<char>(code)), false};
    if (const auto wanted = line_drawing_for(code)) {
        if (const auto found = line_drawing.find(*wanted); found != line_drawing.end())
            return {std::string(1, found->second), true};
        if (code >= 179 && code <= 218)
            return {std::string(1, *wanted == 'q' ? '-' : *wanted == 'x' ? '|' : '+'), false};
    }
    return {std::string(1, ascii_for(code)), false};
}

constexpr int kMaxGapRewrite = 4;      // cells rewritten rather than moved over
constexpr int kMinEraseRun = 4;
// What a terminal larger than the screen shows outside it: grey on black,
// the colours the program ends in.
constexpr Cell kOutsideBlank{' ', CellColours{7, 0, false}};        // blank cells worth an erase to end of line

}  // namespace

Glyph glyph_for(std::uint8_t code, const TerminalCaps& caps)
{
    return glyph_in(code, caps, line_drawing_set(caps));
}

TerminalRenderer::TerminalRenderer(TerminalCaps caps, TerminalSize size) : caps_(std::move(caps)), size_(size)
{
    const auto line_drawing = line_drawing_set(caps_);
    for (int code = 0; code < 256; ++code) {
        glyphs_[code] = glyph_in(static_cast<std::uint8_t>(code), caps_, line_drawing);
        uses_line_drawing_ = uses_line_drawing_ || glyphs_[code].line_drawing;
    }
}

void TerminalRenderer::invalidate()
{
    for (auto& row : shown_)
        row.fill(std::nullopt);
    cursor_.reset();
    pen_.reset();
    scrolls_.reset();
}

void TerminalRenderer::resize(TerminalSize size)
{
    size_ = size;
    invalidate();
}

bool TerminalRenderer::has_colours() const
{
    return caps_.colors >= 8 && !caps_.set_a_foreground.empty() && !caps_.set_a_background.empty();
}

bool TerminalRenderer::wider_than_screen() const { return size_.columns > kScreenColumns; }
int TerminalRenderer::visible_rows() const { return std::clamp(size_.rows, 0, kScreenRows); }
int TerminalRenderer::visible_columns() const { return std::clamp(size_.columns, 0, kScreenColumns); }

TerminalRenderer::Rendition TerminalRenderer::rendition_for(const Cell& cell) const
{
    Rendition rendition;
    const int foreground = cell.colours.foreground & 15;
    const bool bright = foreground >= 8;
    const bool sixteen = has_colours() && caps_.colors >= 16;
    rendition.bold = bright && !sixteen && !caps_.enter_bold_mode.empty();
    rendition.blink = cell.colours.blink && !caps_.enter_blink_mode.empty();
    rendition.line_drawing = glyphs_[cell.code].line_drawing;
    if (has_colours()) {
        rendition.foreground = kAnsiColour[foreground & 7] + (bright && sixteen ? 8 : 0);
        rendition.background = kAnsiColour[cell.colours.background & 7];
    }
    return rendition;
}

void TerminalRenderer::set_pen(const Rendition& want)
{
    if (!pen_ || (pen_->bold && !want.bold) || (pen_->blink && !want.blink)) {
        // sgr0 may or may not leave the line-drawing set; leave it first.
        if (uses_line_drawing_ && (!pen_ || pen_->line_drawing))
            out_ += caps_.exit_alt_charset;
        out_ += caps_.exit_attribute_mode;
        pen_ = Rendition{};
    }
    if (want.bold && !pen_->bold)
        out_ += caps_.enter_bold_mode;
    if (want.blink && !pen_->blink)
        out_ += caps_.enter_blink_mode;
    // Both colours always explicit: the terminal's default colours are
    // whatever its user chose, not grey on black.
    if (want.foreground >= 0 && want.foreground != pen_->foreground)
        out_ += expand_cap(caps_.set_a_foreground, want.foreground);
    if (want.background >= 0 && want.background != pen_->background)
        out_ += expand_cap(caps_.set_a_background, want.background);
    if (want.line_drawing != pen_->line_drawing)
        out_ += want.line_drawing ? caps_.enter_alt_charset : caps_.exit_alt_charset;
    pen_ = want;
}

void TerminalRenderer::move_to(Place place, const ScreenModel& model)
{
    if (cursor_ == place)
        return;
    // A few cells already right, in the pen in use, cost less to write
    // again than a cursor address.
    if (cursor_ && pen_ && cursor_->row == place.row && cursor_->column < place.column &&
        place.column - cursor_->column <= kMaxGapRewrite) {
        std::string gap;
        bool rewritable = true;
        for (int column = cursor_->column; column < place.column && rewritable; ++column) {
            const Cell& cell = model.cell(place.row + 1, column + 1);
            rewritable = shown_[place.row][column] == cell && rendition_for(cell) == *pen_;
            gap += glyphs_[cell.code].text;
        }
        if (rewritable) {
            out_ += gap;
            cursor_ = place;
            return;
        }
    }
    out_ += expand_cap(caps_.cursor_address, place.row, place.column);
    cursor_ = place;
}

void TerminalRenderer::put(const Cell& cell, int row, int column)
{
    set_pen(rendition_for(cell));
    out_ += glyphs_[cell.code].text;
    shown_[row][column] = cell;
    // At the right edge the cursor stays or wraps depending on the
    // terminal; the next move is absolute.
    if (column + 1 >= size_.columns)
        cursor_.reset();
    else
        cursor_ = Place{row, column + 1};
}

void TerminalRenderer::clear_all()
{
    if (caps_.clear_screen.empty()) {
        invalidate();
        return;
    }
    // Cleared in grey on black, before the menu's colours are set: a
    // terminal larger than the screen keeps that colour outside it, and the
    // menu's own cells are drawn over the clear.
    set_pen(rendition_for(kOutsideBlank));
    out_ += caps_.clear_screen;
    const std::optional<Cell> blank = caps_.back_color_erase ? std::optional<Cell>(kOutsideBlank) : std::nullopt;
    for (auto& row : shown_)
        row.fill(blank);
    cursor_ = Place{0, 0};
}

bool TerminalRenderer::scroll_print_area(const ScreenModel& model, std::uint64_t count)
{
    if (count == 0 || count > static_cast<std::uint64_t>(kPrintAreaRows) || size_.rows < kPrintAreaRows ||
        caps_.change_scroll_region.empty())
        return false;
    const int rows = static_cast<int>(count);
    // New rows come in blank in the current colours, where the terminal
    // does that (bce); elsewhere in colours of its own choosing.
    // On a terminal wider than the screen they come in grey on black, as
    // the clear left everything right of it, and the screen's own cells are
    // drawn over them.
    std::optional<Cell> blank;
    if (caps_.back_color_erase) {
        const Cell& bottom = model.cell(kPrintAreaRows, kScreenColumns);
        blank = wider_than_screen() ? kOutsideBlank
                                    : Cell{' ', CellColours{bottom.colours.foreground, bottom.colours.background, false}};
        set_pen(rendition_for(*blank));
    }
    const std::string& forward = caps_.scroll_forward.empty() ? std::string("\n") : caps_.scroll_forward;
    out_ += expand_cap(caps_.change_scroll_region, 0, kPrintAreaRows - 1);
    out_ += expand_cap(caps_.cursor_address, kPrintAreaRows - 1, 0);
    for (int n = 0; n < rows; ++n)
        out_ += forward;
    out_ += expand_cap(caps_.change_scroll_region, 0, size_.rows - 1);
    // The cursor is undefined after a change of scroll region.
    cursor_.reset();
    for (int row = 0; row < kPrintAreaRows; ++row)
        if (row + rows < kPrintAreaRows)
            shown_[row] = shown_[row + rows];
        else
            shown_[row].fill(blank);
    return true;
}

bool TerminalRenderer::erase_rest_of_row(const ScreenModel& model, int row, int column)
{
    // The erase reaches the terminal's right edge: past the screen's on a
    // wider terminal, whose cells there keep the clear's colours.
    if (!caps_.back_color_erase || caps_.clr_eol.empty() || wider_than_screen())
        return false;
    const Cell& first = model.cell(row + 1, column + 1);
    if (first.code != ' ' || first.colours.blink)
        return false;
    int differing = 0;
    for (int at = column; at < visible_columns(); ++at) {
        const Cell& cell = model.cell(row + 1, at + 1);
        if (cell != first)
            return false;
        differing += shown_[row][at] != cell;
    }
    if (differing < kMinEraseRun)
        return false;
    move_to({row, column}, model);
    set_pen(rendition_for(first));
    out_ += caps_.clr_eol;
    for (int at = column; at < visible_columns(); ++at)
        shown_[row][at] = first;
    return true;
}

void TerminalRenderer::draw_row(const ScreenModel& model, int row)
{
    // With auto-wrap left on and no xenl, the bottom-right cell cannot be
    // written without scrolling the terminal.
    const bool last_cell_safe =
        !caps_.auto_right_margin || !caps_.exit_am_mode.empty() || caps_.eat_newline_glitch;
    for (int column = 0; column < visible_columns(); ++column) {
        const Cell& cell = model.cell(row + 1, column + 1);
        if (shown_[row][column] == cell)
            continue;
        if (erase_rest_of_row(model, row, column))
            return;
        if (!last_cell_safe && row == size_.rows - 1 && column == size_.columns - 1)
            continue;
        move_to({row, column}, model);
        put(cell, row, column);
    }
}

std::string TerminalRenderer::render(const ScreenModel& model)
{
    out_.clear();
    if (model.bell_count() != bells_)
        out_ += caps_.bell;
    bells_ = model.bell_count();

    const bool known = scrolls_.has_value();
    if (!known || model.clear_count() != clears_)
        clear_all();
    else if (model.scroll_count() != *scrolls_)
        scroll_print_area(model, model.scroll_count() - *scrolls_);
    scrolls_ = model.scroll_count();
    clears_ = model.clear_count();

    for (int row = 0; row < visible_rows(); ++row)
        draw_row(model, row);

    settle(model);
    return std::move(out_);
}

void TerminalRenderer::settle(const ScreenModel& model)
{
    if (size_.rows <= 0 || size_.columns <= 0)
        return;
    if (style_ != CursorStyle::Hidden) {
        move_to_model_cursor(model);
        return;
    }
    // A hidden cursor follows the model only when something is drawn
    // anyway, so a key that changes nothing on the screen sends nothing.
    // One the terminal cannot hide stays on a blank cell, chosen from the
    // screen alone for the same reason.
    if (!caps_.cursor_invisible.empty()) {
        if (!out_.empty())
            move_to_model_cursor(model);
        return;
    }
    for (int row = visible_rows() - 1; row >= 0; --row)
        for (int column = visible_columns() - 1; column >= 0; --column) {
            const std::uint8_t code = model.cell(row + 1, column + 1).code;
            if (code == ' ' || code == 0 || code == 255) {  // the blank glyphs
                move_to({row, column}, model);
                return;
            }
        }
    move_to_model_cursor(model);
}

void TerminalRenderer::move_to_model_cursor(const ScreenModel& model)
{
    // Column 81 is shown on column 80.
    const CursorPosition cursor = model.cursor();
    move_to({std::min(cursor.row, size_.rows) - 1, std::min({cursor.column, kScreenColumns, size_.columns}) - 1},
            model);
}

std::string TerminalRenderer::settle_cursor(const ScreenModel& model)
{
    out_.clear();
    settle(model);
    return std::move(out_);
}

std::string TerminalRenderer::cursor_to_model(const ScreenModel& model)
{
    out_.clear();
    if (size_.rows > 0 && size_.columns > 0)
        move_to_model_cursor(model);
    return std::move(out_);
}

std::string TerminalRenderer::shape_bytes(int shape)
{
    shape_changed_ = true;
    return expand_cap(caps_.set_cursor_style, shape);
}

std::string TerminalRenderer::style_bytes(CursorStyle style)
{
    const bool can_shape = !caps_.set_cursor_style.empty() && original_shape_;
    switch (style) {
    case CursorStyle::Hidden:
        return caps_.cursor_invisible;
    case CursorStyle::Underline:
        return can_shape ? shape_bytes(4) + caps_.cursor_normal : caps_.cursor_normal;
    case CursorStyle::HalfBlock:
        if (can_shape)
            return shape_bytes(2) + caps_.cursor_normal;
        // cvvis alone need not show a hidden cursor.
        return caps_.cursor_normal + caps_.cursor_visible;
    }
    return {};
}

std::string TerminalRenderer::original_cursor_shape() const
{
    return original_shape_ ? expand_cap(caps_.set_cursor_style, *original_shape_) : std::string();
}

std::string TerminalRenderer::cursor_style(CursorStyle style)
{
    if (style == style_)
        return {};
    style_ = style;
    return style_bytes(style);
}

std::string TerminalRenderer::reassert_cursor_style() { return style_bytes(style_); }

TerminalDisplay::TerminalDisplay(TerminalRenderer renderer, TerminalSession& session)
    : renderer_(std::move(renderer)), session_(session)
{
}

void TerminalDisplay::update(const ScreenModel& model)
{
    last_ = model;
    if (!frozen_)
        session_.send(renderer_.render(model));
}

void TerminalDisplay::send_cursor_bytes(const std::string& bytes, bool shape_was_changed)
{
    if (!shape_was_changed && renderer_.cursor_shape_changed())
        session_.change_undone_last({}, renderer_.original_cursor_shape());
    if (!frozen_)
        session_.send(bytes);
}

void TerminalDisplay::set_cursor_style(CursorStyle style)
{
    const bool shape_was_changed = renderer_.cursor_shape_changed();
    const bool changed = style != renderer_.style();
    std::string bytes = renderer_.cursor_style(style);
    // Shown only once it stands where the model has it; hidden first,
    // then parked.
    if (last_ && changed) {
        std::string place = renderer_.settle_cursor(*last_);
        bytes = style == CursorStyle::Hidden ? bytes + place : place + bytes;
    }
    send_cursor_bytes(bytes, shape_was_changed);
}

void TerminalDisplay::give_cursor_back()
{
    if (!frozen_ && last_)
        session_.send(renderer_.cursor_to_model(*last_));
}

void TerminalDisplay::redraw(std::optional<TerminalSize> size)
{
    if (size)
        renderer_.resize(*size);
    else
        renderer_.invalidate();
    if (frozen_ || !last_)
        return;
    const bool shape_was_changed = renderer_.cursor_shape_changed();
    send_cursor_bytes(renderer_.reassert_cursor_style() + renderer_.render(*last_), shape_was_changed);
}

}  // namespace qv
