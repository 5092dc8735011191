// The console writer and the line editor driven by any text and any keys.
// After every operation the cursor is on the screen (rows 1 to 25, columns
// 1 to 81) and the model's colours are cell colours; an argument out of
// range is refused before anything changes; text that fits its row shows
// exactly; nothing but a clear or the cursor standing there touches row 25.
// The editor waits only with the cursor at rest (never at column 81),
// returns at most 255 bytes and never a byte 0 (nor 253 from a keyboard),
// leaves the answer on the screen where it began (moved up by any scroll)
// with the cursor inside it, and flips the key labels once per Ctrl+T.
//
// Input: one byte for the key source (bit 0: redirected input), then
// operations of one byte each and their arguments; an editing operation
// takes a start row (1 to 24), a start column (1 to 81) and a key count,
// then [kind][code] for each key.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/fatal_error.h"
#include "fuzz/fuzz_input.h"
#include "screen/console.h"
#include "screen/line_editor.h"

namespace {

using qv::Console;
using qv::CursorPosition;
using qv::FatalError;
using qv::KeyPress;
using qv::ScreenModel;
using qv::fuzz::FuzzInput;
using qv::fuzz::require;
using qv::fuzz::visible;

std::string where(CursorPosition cursor)
{
    return "cursor at " + std::to_string(cursor.row) + "," + std::to_string(cursor.column);
}

// Cells as one number from 0: row 1 column 1 is 0; column 81 is the next row's start.
int linear(CursorPosition cursor) { return (cursor.row - 1) * qv::kScreenColumns + cursor.column - 1; }

using Row = std::array<qv::Cell, qv::kScreenColumns>;

Row row_cells(const ScreenModel& model, int row)
{
    Row cells;
    for (int column = 1; column <= qv::kScreenColumns; ++column)
        cells[static_cast<std::size_t>(column - 1)] = model.cell(row, column);
    return cells;
}

void check_model(const ScreenModel& model)
{
    const CursorPosition cursor = model.cursor();
    require(cursor.row >= 1 && cursor.row <= qv::kScreenRows && cursor.column >= 1 &&
                cursor.column <= qv::kPastLastColumn,
            "the cursor stays on the screen", [&] { return where(cursor); });
    require(model.foreground() >= 0 && model.foreground() <= 31 && model.background() >= 0 &&
                model.background() <= 15,
            "the current colours are in range");
    const qv::CellColours colours = model.cell_colours();
    require(colours.foreground < 16 && colours.background < 8, "written cells take cell colours");
}

// Key presses from the fuzzer's bytes: [kind][code] each. Kind bit 7: the
// key is typed only after a pause; bits 0-2: 0-3 a character key, 4-5 an
// extended key, 6 Ctrl+Break, 7 a printable character (32 + code % 95).
// While the editor waits for a key its cursor must be at rest.
class FuzzKeys final : public qv::KeySource {
public:
    FuzzKeys(FuzzInput& in, bool redirected) : in_(in), redirected_(redirected) {}
    // The model of the console these keys drive.
    void watch(const ScreenModel& model) { model_ = &model; }

    void start(std::size_t count) { left_ = count; }
    // Keys the editor left untaken are not carried into the next answer.
    void finish()
    {
        left_ = 0;
        next_.reset();
    }

    std::optional<KeyPress> poll_key() override
    {
        if (!load()) {
            if (redirected_)
                throw qv::InputEnded{};
            return std::nullopt;
        }
        if (next_->after_pause && !redirected_)
            return std::nullopt;
        return take();
    }
    KeyPress wait_key() override
    {
        const CursorPosition cursor = model_->cursor();
        require(cursor.column <= qv::kScreenColumns, "the editor waits with its cursor at rest", [&] { return where(cursor); });
        if (!load())
            throw qv::InputEnded{};
        return take();
    }
    void discard_typed_keys() override
    {
        while (load() && (!next_->after_pause || redirected_))
            next_.reset();
    }
    bool is_keyboard() const override { return !redirected_; }

    int ctrl_t_taken = 0;

private:
    struct Pending {
        KeyPress key;
        bool after_pause;
    };

    bool load()
    {
        if (next_)
            return true;
        if (left_ == 0 || in_.empty())
            return false;
        --left_;
        const std::uint8_t kind = in_.byte();
        const std::uint8_t code = in_.byte();
        KeyPress key;
        switch (kind & 7) {
        case 4:
        case 5:
            key = KeyPress::extended(code);
            break;
        case 6:
            key = KeyPress::ctrl_break();
            break;
        case 7:
            key = KeyPress::character(static_cast<unsigned char>(32 + code % 95));
            break;
        default:
            key = KeyPress::character(code);
            break;
        }
        next_ = Pending{std::move(key), (kind & 0x80) != 0};
        return true;
    }

    KeyPress take()
    {
        KeyPress key = std::move(next_->key);
        next_.reset();
        if (key == KeyPress::character(20))
            ++ctrl_t_taken;
        return key;
    }

    FuzzInput& in_;
    const ScreenModel* model_ = nullptr;
    bool redirected_;
    std::size_t left_ = 0;
    std::optional<Pending> next_;
};

// Text that fits the rest of the cursor's row and acts on nothing shows
// byte for byte in the current colours.
void check_plain_write(const ScreenModel& model, CursorPosition before, std::string_view text)
{
    if (before.column == qv::kPastLastColumn ||
        before.column - 1 + static_cast<int>(text.size()) > qv::kScreenColumns)
        return;
    for (const char c : text)
        if (qv::is_control_code(static_cast<std::uint8_t>(c)))
            return;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto& cell = model.cell(before.row, before.column + static_cast<int>(i));
        require(cell.code == static_cast<std::uint8_t>(text[i]) && cell.colours == model.cell_colours(),
                "text that fits its row shows as written", [&] { return visible(text); });
    }
    require(model.cursor() == CursorPosition{before.row, before.column + static_cast<int>(text.size())},
            "the cursor ends after text that fits its row", [&] { return where(model.cursor()); });
}

void check_refused(const ScreenModel& before, const ScreenModel& after, bool threw, bool valid, const char* what)
{
    require(threw != valid, what);
    if (threw) {
        require(before.cursor() == after.cursor() && before.foreground() == after.foreground() &&
                    before.background() == after.background(),
                "a refused call changes nothing");
    }
}

void edit(Console& console, FuzzKeys& keys, FuzzInput& in, bool redirected)
{
    ScreenModel& model = console.model();
    const int row = 1 + in.byte() % qv::kPrintAreaRows;
    const int column = 1 + in.byte() % qv::kPastLastColumn;
    model.place_cursor({row, column});
    keys.start(in.byte());

    const CursorPosition start = model.cursor();
    const std::uint64_t scrolls = model.scroll_count();
    const Row last_row = row_cells(model, qv::kScreenRows);
    const bool labels = console.key_labels();
    keys.ctrl_t_taken = 0;

    std::optional<std::string> line;
    bool broke = false;
    try {
        line = qv::edit_line(console);
    } catch (const qv::BreakRequested&) {
        broke = true;
    } catch (const FatalError& error) {
        require(error.code() == qv::ErrorCode::InputPastEndOfFile, "the editor fails only at the end of input",
                error.what());
    }
    keys.finish();
    check_model(model);
    require(model.cursor().row <= qv::kPrintAreaRows, "the answer stays in the print area", [&] { return where(model.cursor()); });
    require(row_cells(model, qv::kScreenRows) == last_row, "the editor leaves row 25 alone");
    require(console.key_labels() == (labels != (keys.ctrl_t_taken % 2 == 1)), "Ctrl+T flips the key labels");

    if (broke) {
        std::string print_area;
        for (int r = 1; r <= qv::kPrintAreaRows; ++r)
            print_area += model.row_text(r);
        require(print_area.find("*Break*") != std::string::npos, "a break shows *Break*");
    }
    if (!line)
        return;

    require(line->size() <= qv::kMaxLineLength, "the line holds at most 255 bytes", [&] { return std::to_string(line->size()); });
    for (const char c : *line) {
        require(c != '\0', "the line never holds a byte 0", [&] { return visible(*line); });
        require(redirected || static_cast<unsigned char>(c) != 253, "a keyboard never types 253", [&] { return visible(*line); });
    }
    // The line begins where the cursor stood (column 81 being the next
    // row's start), moved up one row per scroll since.
    const int first = linear(start) -
                      qv::kScreenColumns * static_cast<int>(model.scroll_count() - scrolls);
    require(first >= 0, "the answer has not scrolled off the screen");
    for (std::size_t i = 0; i < line->size(); ++i) {
        const int cell = first + static_cast<int>(i);
        require(model.cell(1 + cell / qv::kScreenColumns, 1 + cell % qv::kScreenColumns).code ==
                    static_cast<std::uint8_t>((*line)[i]),
                "the whole answer shows where it began", [&] { return visible(*line) + " at " + std::to_string(i); });
    }
    const int cursor = linear(model.cursor());
    require(cursor >= first && cursor <= first + static_cast<int>(line->size()) &&
                model.cursor().column <= qv::kScreenColumns,
            "Enter leaves the cursor at rest inside the answer", [&] { return where(model.cursor()); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzInput in(data, size);
    const bool redirected = in.byte() & 1;
    qv::NullDisplay display;
    FuzzKeys keys(in, redirected);
    Console editing(display, keys);
    keys.watch(editing.model());

    ScreenModel& model = editing.model();
    while (!in.empty()) {
        const CursorPosition before = model.cursor();
        const bool on_last_row = before.row == qv::kScreenRows;
        const Row last_row = row_cells(model, qv::kScreenRows);
        const std::uint8_t op = in.byte();
        bool keeps_last_row = !on_last_row;
        switch (op % 7) {
        case 0: {
            const std::string_view text = in.bytes(in.byte() % 100);
            editing.write_text(text);
            check_plain_write(model, before, text);
            keeps_last_row = keeps_last_row && text.find('\f') == std::string_view::npos;
            break;
        }
        case 1: {
            const std::string_view text = in.bytes(in.byte() % 100);
            editing.write_line(text);
            require(model.cursor().column == 1, "a line end leaves the cursor in column 1", [&] { return where(model.cursor()); });
            keeps_last_row = keeps_last_row && text.find('\f') == std::string_view::npos;
            break;
        }
        case 2:
            editing.new_line();
            require(model.cursor().column == 1 && model.cursor().row <= qv::kPrintAreaRows,
                    "a new line goes to column 1 of the print area", [&] { return where(model.cursor()); });
            break;
        case 3: {
            const ScreenModel saved = model;
            const int row = static_cast<std::int8_t>(in.byte()) % 28;
            const int column = static_cast<std::int8_t>(in.byte()) % 84;
            bool threw = false;
            try {
                editing.move_cursor(row, column);
            } catch (const FatalError&) {
                threw = true;
            }
            check_refused(saved, model, threw, row >= 1 && row <= 25 && column >= 1 && column <= 80,
                          "move_cursor takes exactly rows 1-25 and columns 1-80");
            keeps_last_row = true;
            break;
        }
        case 4: {
            const ScreenModel saved = model;
            const int foreground = static_cast<std::int8_t>(in.byte()) % 35;
            const int background = static_cast<std::int8_t>(in.byte()) % 18;
            bool threw = false;
            try {
                editing.set_colour(foreground, background);
            } catch (const FatalError&) {
                threw = true;
            }
            check_refused(saved, model, threw, foreground >= 0 && foreground <= 31 && background >= 0 &&
                                                   background <= 15,
                          "set_colour takes exactly 0-31 on 0-15");
            keeps_last_row = true;
            break;
        }
        case 5: {
            editing.clear_screen();
            const std::string expected = editing.key_labels() ? qv::key_label_line() : std::string(80, ' ');
            require(model.row_text(qv::kScreenRows) == expected, "a clear leaves row 25 blank or the key labels");
            for (int row = 1; row < qv::kScreenRows; ++row)
                require(model.row_text(row) == std::string(80, ' '), "a clear blanks the print area");
            require(model.cursor() == CursorPosition{1, 1}, "a clear puts the cursor at 1,1");
            keeps_last_row = false;
            break;
        }
        case 6:
            edit(editing, keys, in, redirected);
            keeps_last_row = false;  // checked inside
            break;
        }
        check_model(model);
        if (keeps_last_row)
            require(row_cells(model, qv::kScreenRows) == last_row,
                    "row 25 changes only where the cursor stands on it", [&] { return where(before); });
    }
    return 0;
}
