#include "screen/screen_model.h"

#include "base/fatal_error.h"

namespace qv {

namespace {

void illegal_function_call()
{
    throw FatalError(ErrorCode::IllegalFunctionCall, call_sites::kConsole);
}

char hex_digit(int value) { return "0123456789ABCDEF"[value & 15]; }

}  // namespace

bool is_control_code(std::uint8_t code)
{
    switch (code) {
    case 7: case 9: case 10: case 11: case 12: case 13: case 28: case 29: case 30: case 31:
        return true;
    default:
        return false;
    }
}

ScreenModel::ScreenModel() = default;

CellColours ScreenModel::cell_colours() const
{
    return CellColours{static_cast<std::uint8_t>(foreground_ % 16),
                       static_cast<std::uint8_t>(background_ % 8), foreground_ >= 16};
}

void ScreenModel::set_colour(int foreground, int background)
{
    if (foreground < 0 || foreground > 31 || background < 0 || background > 15)
        illegal_function_call();
    foreground_ = foreground;
    background_ = background;
}

void ScreenModel::move_cursor(int row, int column)
{
    if (row < 1 || row > kScreenRows || column < 1 || column > kScreenColumns)
        illegal_function_call();
    cursor_ = {row, column};
}

void ScreenModel::place_cursor(CursorPosition position)
{
    if (position.row < 1 || position.row > kScreenRows || position.column < 1 ||
        position.column > kPastLastColumn)
        illegal_function_call();
    cursor_ = position;
}

void ScreenModel::clear()
{
    const Cell blank{' ', cell_colours()};
    for (auto& row : cells_)
        row.fill(blank);
    cursor_ = {1, 1};
    ++clear_count_;
}

void ScreenModel::fill_row(int row, std::string_view text)
{
    const CellColours colours = cell_colours();
    for (int column = 1; column <= kScreenColumns; ++column) {
        const auto code = static_cast<std::size_t>(column - 1) < text.size()
                              ? static_cast<std::uint8_t>(text[column - 1])
                              : std::uint8_t{' '};
        cells_[row - 1][column - 1] = Cell{code, colours};
    }
}

void ScreenModel::write_text(std::string_view text)
{
    for (char c : text) {
        const auto code = static_cast<std::uint8_t>(c);
        if (is_control_code(code))
            act_on_control(code);
        else
            put_printable(code);
    }
}

void ScreenModel::write_glyph(std::uint8_t code) { put_printable(code); }

void ScreenModel::put_printable(std::uint8_t code)
{
    if (cursor_.column == kPastLastColumn)
        new_line();
    cells_[cursor_.row - 1][cursor_.column - 1] = Cell{code, cell_colours()};
    ++cursor_.column;
}

void ScreenModel::new_line()
{
    cursor_.column = 1;
    if (cursor_.row == kScreenRows)
        cursor_.row = kPrintAreaRows;
    if (cursor_.row == kPrintAreaRows)
        scroll_print_area();
    else
        ++cursor_.row;
}

void ScreenModel::scroll_print_area()
{
    for (int row = 0; row + 1 < kPrintAreaRows; ++row)
        cells_[row] = cells_[row + 1];
    cells_[kPrintAreaRows - 1].fill(Cell{' ', cell_colours()});
    ++scroll_count_;
}

void ScreenModel::act_on_control(std::uint8_t code)
{
    auto& [row, column] = cursor_;
    switch (code) {
    case 7:
        ++bell_count_;
        break;
    case 9:
        do
            put_printable(' ');
        while ((cursor_.column - 1) % 8 != 0);
        break;
    case 10:
    case 13:
        new_line();
        break;
    case 11:
        cursor_ = {1, 1};
        break;
    case 12:
        clear();
        break;
    case 28:
        if (column >= kScreenColumns) {
            if (row < kPrintAreaRows) {
                ++row;
                column = 1;
            }
        } else {
            ++column;
        }
        break;
    case 29:
        if (column == 1) {
            if (row != 1 && row != kScreenRows) {
                --row;
                column = kScreenColumns;
            }
        } else {
            --column;
        }
        break;
    case 30:
        if (row != 1 && row != kScreenRows)
            --row;
        break;
    case 31:
        if (row < kPrintAreaRows)
            ++row;
        break;
    }
}

std::string ScreenModel::row_text(int row) const
{
    std::string text;
    for (const Cell& cell : cells_[row - 1])
        text += static_cast<char>(cell.code);
    return text;
}

// Two hex digits per cell: the PC attribute byte, blink and background in
// the high digit, foreground in the low one ("1E" is yellow on blue).
std::string ScreenModel::row_colours(int row) const
{
    std::string text;
    for (const Cell& cell : cells_[row - 1]) {
        text += hex_digit((cell.colours.blink ? 8 : 0) | cell.colours.background);
        text += hex_digit(cell.colours.foreground);
    }
    return text;
}

}  // namespace qv
