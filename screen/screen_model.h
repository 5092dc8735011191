// The 25 by 80 text screen as the system believes it to be: cells, cursor
// and current colours. It is the one truth; displays only mirror it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace qv {

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenColumns = 80;
inline constexpr int kPrintAreaRows = 24;  // rows 1 to 24 scroll; row 25 never does
inline constexpr int kPastLastColumn = 81;

struct CellColours {
    std::uint8_t foreground = 7;  // 0 to 15
    std::uint8_t background = 0;  // 0 to 7
    bool blink = false;
    bool operator==(const CellColours&) const = default;
};

struct Cell {
    std::uint8_t code = ' ';
    CellColours colours;
    bool operator==(const Cell&) const = default;
};

struct CursorPosition {
    int row = 1;     // 1 to 25
    int column = 1;  // 1 to 81
    bool operator==(const CursorPosition&) const = default;
};

class ScreenModel {
public:
    ScreenModel();

    // Operations that validate their arguments throw FatalError with
    // "Illegal function call" before anything changes.
    void set_colour(int foreground, int background);
    void move_cursor(int row, int column);
    // Unchecked cursor placement (column 81 included) for the line editor.
    void place_cursor(CursorPosition position);

    void clear();                          // all 25 rows, cursor to 1,1
    void write_text(std::string_view text);  // control codes act
    void write_glyph(std::uint8_t code);     // shown as its glyph, never acts
    void new_line();
    void fill_row(int row, std::string_view text);  // row 25 key labels

    const Cell& cell(int row, int column) const { return cells_[row - 1][column - 1]; }
    CursorPosition cursor() const { return cursor_; }
    int foreground() const { return foreground_; }
    int background() const { return background_; }
    CellColours cell_colours() const;

    // Counters that displays compare with what they last mirrored.
    std::uint64_t scroll_count() const { return scroll_count_; }
    std::uint64_t bell_count() const { return bell_count_; }
    std::uint64_t clear_count() const { return clear_count_; }

    // The screen as text: one line per row, bytes as stored.
    std::string row_text(int row) const;
    // Colours of a row as PC attribute bytes, two hex digits per cell.
    std::string row_colours(int row) const;

private:
    void put_printable(std::uint8_t code);
    void act_on_control(std::uint8_t code);
    void scroll_print_area();

    std::array<std::array<Cell, kScreenColumns>, kScreenRows> cells_{};
    CursorPosition cursor_;
    int foreground_ = 7;
    int background_ = 0;
    std::uint64_t scroll_count_ = 0;
    std::uint64_t bell_count_ = 0;
    std::uint64_t clear_count_ = 0;
};

// True for the ten bytes that act instead of showing when written.
bool is_control_code(std::uint8_t code);

}  // namespace qv
