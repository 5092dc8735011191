#include "screen/screen_model.h"

#include <gtest/gtest.h>

#include <string>

#include "base/fatal_error.h"
#include "support/fatal_error_from.h"

namespace qv {
namespace {

using test::fatal_error_from;

std::string spaces(int count) { return std::string(static_cast<std::size_t>(count), ' '); }

std::string repeated(const std::string& unit, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += unit;
    return text;
}

// Each row's text holds its own row number, so a scroll shows in the dump.
void number_rows(ScreenModel& model)
{
    for (int row = 1; row <= kScreenRows; ++row) {
        model.move_cursor(row, 1);
        model.write_text("row " + std::to_string(row));
    }
}

TEST(ScreenModel, StartsBlankGreyOnBlackAtHome)
{
    ScreenModel model;
    EXPECT_EQ(model.cursor(), (CursorPosition{1, 1}));
    for (int row = 1; row <= kScreenRows; ++row) {
        EXPECT_EQ(model.row_text(row), spaces(80));
        EXPECT_EQ(model.row_colours(row), repeated("07", 80));
    }
}

TEST(ScreenModel, EightyBytesAtRow24StopAtColumn81WithoutScrolling)
{
    ScreenModel model;
    number_rows(model);
    model.move_cursor(24, 1);
    model.write_text(std::string(80, 'x'));
    EXPECT_EQ(model.cursor(), (CursorPosition{24, 81}));
    EXPECT_EQ(model.scroll_count(), 0u);
    EXPECT_EQ(model.row_text(1).substr(0, 5), "row 1");

    model.new_line();  // one line end: one scroll
    EXPECT_EQ(model.cursor(), (CursorPosition{24, 1}));
    EXPECT_EQ(model.scroll_count(), 1u);
    EXPECT_EQ(model.row_text(1).substr(0, 5), "row 2");
    EXPECT_EQ(model.row_text(23), std::string(80, 'x'));
    EXPECT_EQ(model.row_text(24), spaces(80));
    EXPECT_EQ(model.row_text(25).substr(0, 6), "row 25");
}

TEST(ScreenModel, FullRowThenLineEndLeavesNoEmptyRow)
{
    ScreenModel model;
    model.move_cursor(5, 1);
    model.write_text(std::string(80, 'a'));
    model.new_line();
    EXPECT_EQ(model.cursor(), (CursorPosition{6, 1}));
}

TEST(ScreenModel, PrintableAtColumn81ScrollsFirst)
{
    ScreenModel model;
    number_rows(model);
    model.move_cursor(24, 80);
    model.write_text("yz");
    EXPECT_EQ(model.cursor(), (CursorPosition{24, 2}));
    EXPECT_EQ(model.row_text(23)[79], 'y');
    EXPECT_EQ(model.row_text(24), "z" + spaces(79));
    EXPECT_EQ(model.row_text(1).substr(0, 5), "row 2");
}

TEST(ScreenModel, ScrollBlanksNewRowInCurrentColoursAndKeepsRow25)
{
    ScreenModel model;
    model.set_colour(14, 1);
    model.move_cursor(25, 1);
    model.write_text("status");
    model.set_colour(15, 9);  // background 9 is blue (9 mod 8)
    model.write_text("\r");   // a line end on row 25 scrolls the print area
    EXPECT_EQ(model.cursor(), (CursorPosition{24, 1}));
    EXPECT_EQ(model.scroll_count(), 1u);
    EXPECT_EQ(model.row_text(25).substr(0, 6), "status");
    EXPECT_EQ(model.row_colours(25).substr(0, 2), "1E");
    EXPECT_EQ(model.row_colours(24).substr(0, 4), "1F1F");
}

TEST(ScreenModel, ColoursMapToCellColours)
{
    struct Case {
        int foreground, background;
        const char* attribute;
    };
    for (const Case& c : {Case{15, 9, "1F"}, Case{30, 1, "9E"}, Case{14, 1, "1E"}, Case{7, 0, "07"},
                          Case{16, 15, "F0"}}) {
        ScreenModel model;
        model.set_colour(c.foreground, c.background);
        model.write_text("x");
        EXPECT_EQ(model.row_colours(1).substr(0, 2), c.attribute) << c.foreground << " on " << c.background;
    }
}

TEST(ScreenModel, BadArgumentsAreIllegalFunctionCallsAndChangeNothing)
{
    struct Case {
        const char* name;
        void (*call)(ScreenModel&);
    };
    const Case cases[] = {
        {"set_colour(32, 0)", [](ScreenModel& m) { m.set_colour(32, 0); }},
        {"set_colour(0, 16)", [](ScreenModel& m) { m.set_colour(0, 16); }},
        {"set_colour(-1, 0)", [](ScreenModel& m) { m.set_colour(-1, 0); }},
        {"move_cursor(0, 1)", [](ScreenModel& m) { m.move_cursor(0, 1); }},
        {"move_cursor(26, 1)", [](ScreenModel& m) { m.move_cursor(26, 1); }},
        {"move_cursor(1, 0)", [](ScreenModel& m) { m.move_cursor(1, 0); }},
        {"move_cursor(1, 81)", [](ScreenModel& m) { m.move_cursor(1, 81); }},
    };
    for (const Case& c : cases) {
        ScreenModel model;
        model.set_colour(14, 1);
        model.move_cursor(3, 4);
        const auto error = fatal_error_from([&] { c.call(model); });
        EXPECT_TRUE(error) << c.name << " was accepted";
        if (error) {
            EXPECT_EQ(error->code(), ErrorCode::IllegalFunctionCall) << c.name;
        }
        EXPECT_EQ(model.cursor(), (CursorPosition{3, 4})) << c.name;
        EXPECT_EQ(model.foreground(), 14) << c.name;
        EXPECT_EQ(model.background(), 1) << c.name;
    }
    ScreenModel model;
    model.move_cursor(25, 1);
    EXPECT_EQ(model.cursor(), (CursorPosition{25, 1}));
}

TEST(ScreenModel, ClearTakesCurrentColoursAndHomesCursor)
{
    ScreenModel model;
    model.write_text("junk");
    model.set_colour(14, 1);
    model.clear();
    EXPECT_EQ(model.cursor(), (CursorPosition{1, 1}));
    for (int row = 1; row <= kScreenRows; ++row) {
        EXPECT_EQ(model.row_text(row), spaces(80));
        EXPECT_EQ(model.row_colours(row), repeated("1E", 80));
    }
}

struct ControlCase {
    const char* name;
    CursorPosition from;
    std::string text;
    CursorPosition to;
};

class ControlCodes : public testing::TestWithParam<ControlCase> {};

TEST_P(ControlCodes, MoveTheCursor)
{
    const ControlCase& c = GetParam();
    ScreenModel model;
    model.place_cursor(c.from);
    model.write_text(c.text);
    EXPECT_EQ(model.cursor(), c.to);
}

INSTANTIATE_TEST_SUITE_P(
    ScreenModel, ControlCodes,
    testing::Values(
        ControlCase{"bell stays", {5, 7}, "\a", {5, 7}},
        ControlCase{"tab to 9", {1, 1}, "\t", {1, 9}},
        ControlCase{"tab at a stop writes a full 8", {1, 9}, "\t", {1, 17}},
        ControlCase{"tab from 74 to 81", {1, 74}, "\t", {1, 81}},
        ControlCase{"tab at 81 wraps first", {1, 81}, "\t", {2, 9}},
        ControlCase{"line feed", {3, 40}, "\n", {4, 1}},
        ControlCase{"carriage return", {3, 40}, "\r", {4, 1}},
        ControlCase{"home", {17, 40}, "\v", {1, 1}},
        ControlCase{"right", {3, 40}, "\x1C", {3, 41}},
        ControlCase{"right at 80", {3, 80}, "\x1C", {4, 1}},
        ControlCase{"right at 81", {3, 81}, "\x1C", {4, 1}},
        ControlCase{"right at 80 on row 24", {24, 80}, "\x1C", {24, 80}},
        ControlCase{"right on row 25", {25, 80}, "\x1C", {25, 80}},
        ControlCase{"left", {3, 40}, "\x1D", {3, 39}},
        ControlCase{"left at 1", {3, 1}, "\x1D", {2, 80}},
        ControlCase{"left at 1 on row 1", {1, 1}, "\x1D", {1, 1}},
        ControlCase{"left at 1 on row 25", {25, 1}, "\x1D", {25, 1}},
        ControlCase{"up", {3, 40}, "\x1E", {2, 40}},
        ControlCase{"up on row 1", {1, 40}, "\x1E", {1, 40}},
        ControlCase{"up on row 25", {25, 40}, "\x1E", {25, 40}},
        ControlCase{"down", {3, 40}, "\x1F", {4, 40}},
        ControlCase{"down on row 24", {24, 40}, "\x1F", {24, 40}},
        ControlCase{"down on row 25", {25, 40}, "\x1F", {25, 40}}),
    [](const testing::TestParamInfo<ControlCase>& info) {
        std::string name = info.param.name;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

TEST(ScreenModel, ControlCodesActAndOtherLowBytesShow)
{
    ScreenModel model;
    model.write_text("a\x01\x1B\x7F\a\tb");
    EXPECT_EQ(model.row_text(1).substr(0, 10), std::string("a\x01\x1B\x7F    b ", 10));
    EXPECT_EQ(model.bell_count(), 1u);

    model.write_text("\f");
    EXPECT_EQ(model.row_text(1), spaces(80));
    EXPECT_EQ(model.clear_count(), 1u);
}

TEST(ScreenModel, GlyphWriteNeverActs)
{
    ScreenModel model;
    model.write_glyph(13);
    model.write_glyph(7);
    EXPECT_EQ(model.row_text(1).substr(0, 2), "\r\a");
    EXPECT_EQ(model.cursor(), (CursorPosition{1, 3}));
    EXPECT_EQ(model.bell_count(), 0u);
}

}  // namespace
}  // namespace qv
