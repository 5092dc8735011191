#include "screen/menu_screen.h"

#include <gtest/gtest.h>

#include "screen/cp437.h"
#include "support/menu_rows.h"
#include "support/scripted_console.h"

namespace qv {
namespace {

std::string glyphs(const std::string& bytes)
{
    std::string text;
    for (char c : bytes)
        append_utf8(text, cp437_to_unicode(static_cast<std::uint8_t>(c)));
    return text;
}

std::string attributes(const char* attribute, int count = 80)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += attribute;
    return text;
}

TEST(MenuScreen, RowsAreEightyBytesOfTheFrame)
{
    const auto& rows = menu_rows();
    const auto& shown = test::expected_menu_rows();
    ASSERT_EQ(rows.size(), shown.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].size(), 80u) << "row " << i + 1;
        EXPECT_EQ(glyphs(rows[i]), shown[i]) << "row " << i + 1;
    }
    EXPECT_EQ(rows[1], rows[16]);
    EXPECT_EQ(rows[1], rows[20]);

    // The frame's joints, by code page 437 byte and 1-based column.
    auto at = [&](int row, int column) { return static_cast<std::uint8_t>(rows[row - 1][column - 1]); };
    EXPECT_EQ(at(1, 1), 201);
    EXPECT_EQ(at(1, 80), 187);
    EXPECT_EQ(at(22, 1), 204);
    EXPECT_EQ(at(22, 37), 203);
    EXPECT_EQ(at(22, 47), 202);
    EXPECT_EQ(at(22, 80), 185);
    EXPECT_EQ(at(23, 37), 186);
    EXPECT_EQ(at(24, 1), 200);
    EXPECT_EQ(at(24, 37), 202);
    EXPECT_EQ(at(24, 80), 188);
    for (int row = 2; row <= 21; ++row)
        EXPECT_EQ(at(row, 47), 186) << "row " << row;
    // Row 23: the frame, 35 blanks, the bar, a blank, 40 of notice, a blank.
    EXPECT_EQ(rows[22].substr(1, 35), std::string(35, ' '));
    EXPECT_EQ(rows[22][37], ' ');
    EXPECT_EQ(rows[22][78], ' ');
}

TEST(MenuScreen, PaintFillsTwentyFourRowsInMenuColoursAndScrollsNothing)
{
    NullDisplay display;
    test::ScriptedKeys keys;
    Console console(display, keys);
    paint_menu(console, kMenuColours);

    const ScreenModel& model = console.model();
    for (int row = 1; row <= 24; ++row) {
        EXPECT_EQ(model.row_text(row), menu_rows()[row - 1]) << "row " << row;
        EXPECT_EQ(model.row_colours(row), attributes("1E")) << "row " << row;
    }
    EXPECT_EQ(model.row_text(25), std::string(80, ' '));
    EXPECT_EQ(model.row_colours(25), attributes("07"));
    EXPECT_EQ(model.cursor(), (CursorPosition{24, 81}));
    EXPECT_EQ(model.scroll_count(), 0u);
}

TEST(MenuScreen, MonochromeIsGreyOnBlackEverywhere)
{
    NullDisplay display;
    test::ScriptedKeys keys;
    Console console(display, keys);
    paint_menu(console, kMonochromeColours);
    for (int row = 1; row <= 25; ++row)
        EXPECT_EQ(console.model().row_colours(row), attributes("07")) << "row " << row;
}

}  // namespace
}  // namespace qv
