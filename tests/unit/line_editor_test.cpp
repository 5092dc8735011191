#include "screen/line_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fatal_error_from.h"
#include "support/recording_display.h"
#include "support/scripted_console.h"

namespace qv {
namespace {

using test::fatal_error_from;
using test::RecordingDisplay;
using test::ScriptedKeys;

const KeyPress kHome = KeyPress::extended(71);
const KeyPress kUp = KeyPress::extended(72);
const KeyPress kLeft = KeyPress::extended(75);
const KeyPress kRight = KeyPress::extended(77);
const KeyPress kEnd = KeyPress::extended(79);
const KeyPress kIns = KeyPress::extended(82);
const KeyPress kDel = KeyPress::extended(83);
const KeyPress kCtrlLeft = KeyPress::extended(115);
const KeyPress kCtrlRight = KeyPress::extended(116);
const KeyPress kCtrlEnd = KeyPress::extended(117);
const KeyPress kF1 = KeyPress::extended(59);
KeyPress ctrl(char letter) { return KeyPress::character(static_cast<unsigned char>(letter - '@')); }
const KeyPress kEnter = KeyPress::character(13);
const KeyPress kEsc = KeyPress::character(27);
const KeyPress kBackspace = KeyPress::character(8);
const KeyPress kTab = KeyPress::character(9);

class LineEditor : public testing::Test {
protected:
    LineEditor() { fill_screen(); }

    // Every cell holds a dot, so that what the editor writes stands out.
    void fill_screen()
    {
        for (int row = 1; row <= kScreenRows; ++row)
            model().fill_row(row, std::string(80, '.'));
    }
    void start_at(int row, int column) { model().move_cursor(row, column); }
    void press(const KeyPress& key) { keys.press(key); }
    void press(std::initializer_list<KeyPress> presses)
    {
        for (const auto& key : presses)
            keys.press(key);
    }
    std::string edit() { return edit_line(console); }
    ScreenModel& model() { return console.model(); }
    std::string row(int r) { return model().row_text(r); }
    CursorPosition cursor() { return model().cursor(); }
    std::uint64_t bells() { return model().bell_count(); }

    RecordingDisplay display;
    ScriptedKeys keys;
    Console console{display, keys};
};

TEST_F(LineEditor, TypedLineShowsFromThePromptAndEnterLeavesTheCursorWhereItWas)
{
    start_at(23, 3);
    console.write_text("Copies:");
    keys.type("hello");
    press({kHome, kRight, kEnter});
    EXPECT_EQ(edit(), "hello");
    EXPECT_EQ(row(23).substr(0, 16), "..Copies:hello..");
    EXPECT_EQ(cursor(), (CursorPosition{23, 11}));
}

TEST_F(LineEditor, OverwritesUntilInsAndTheMovingKeysSwitchInsertOffAgain)
{
    start_at(1, 1);
    keys.type("abcd");
    press(kHome);
    keys.type("X");  // over a
    press(kIns);
    keys.type("Y");  // inserted
    press(kLeft);
    keys.type("Z");  // over Y: Left switched insert off
    press({kIns, kBackspace});
    keys.type("W");  // inserted: Backspace kept insert on
    press({kDel});
    keys.type("V");  // inserted: Del kept it on
    press(kEnter);
    EXPECT_EQ(edit(), "XWVcd");
    EXPECT_EQ(row(1).substr(0, 7), "XWVcd..");
}

TEST_F(LineEditor, OnlyKeysTheTableMarksSwitchTheInsertModeAsShownByTheCursor)
{
    enum class Effect { Off, Kept, Flipped };
    struct Case {
        const char* name;
        KeyPress key;
        Effect effect;
    };
    const Case cases[] = {
        {"Esc", kEsc, Effect::Off},
        {"Ctrl+U", ctrl('U'), Effect::Off},
        {"Left", kLeft, Effect::Off},
        {"Ctrl+]", KeyPress::character(29), Effect::Off},
        {"Right", kRight, Effect::Off},
        {"Ctrl+\\", KeyPress::character(28), Effect::Off},
        {"Home", kHome, Effect::Off},
        {"Ctrl+K", ctrl('K'), Effect::Off},
        {"End", kEnd, Effect::Off},
        {"Ctrl+N", ctrl('N'), Effect::Off},
        {"Ctrl+Left", kCtrlLeft, Effect::Off},
        {"Ctrl+B", ctrl('B'), Effect::Off},
        {"Ctrl+Right", kCtrlRight, Effect::Off},
        {"Ctrl+F", ctrl('F'), Effect::Off},
        {"Ctrl+End", kCtrlEnd, Effect::Off},
        {"Ctrl+E", ctrl('E'), Effect::Off},
        {"Ctrl+J", ctrl('J'), Effect::Off},
        {"Ins", kIns, Effect::Flipped},
        {"Ctrl+R", ctrl('R'), Effect::Flipped},
        {"Backspace", kBackspace, Effect::Kept},
        {"Del", kDel, Effect::Kept},
        {"Tab", kTab, Effect::Kept},
        {"x", KeyPress::character('x'), Effect::Kept},
        {"Ctrl+A", ctrl('A'), Effect::Kept},
        {"Ctrl+T", ctrl('T'), Effect::Kept},
        {"F1", kF1, Effect::Kept},
        {"Up", kUp, Effect::Kept},
        {"PgUp", KeyPress::extended(73), Effect::Kept},
        {"Alt+X", KeyPress::extended(45), Effect::Kept},
        {"253", KeyPress::character(253), Effect::Kept},
        {"keypad centre", KeyPress::extended(76), Effect::Kept},
    };
    for (const Case& c : cases) {
        for (const bool insert_before : {false, true}) {
            RecordingDisplay display;
            ScriptedKeys keys;
            Console console(display, keys);
            keys.type("abcd");
            keys.press(kLeft);
            keys.press(kLeft);
            if (insert_before)
                keys.press(kIns);
            keys.pause();
            keys.press(c.key);
            keys.pause();
            keys.press(kEnter);
            edit_line(console);

            const bool insert_after = c.effect == Effect::Off       ? false
                                      : c.effect == Effect::Flipped ? !insert_before
                                                                    : insert_before;
            // Two waits: before the key and before Enter.
            ASSERT_EQ(display.styles.size(), 4u) << c.name;
            EXPECT_EQ(display.styles[0], insert_before ? CursorStyle::HalfBlock : CursorStyle::Underline)
                << c.name;
            EXPECT_EQ(display.styles[2], insert_after ? CursorStyle::HalfBlock : CursorStyle::Underline)
                << c.name << (insert_before ? " with insert on" : " with insert off");
        }
    }
}

TEST_F(LineEditor, CursorShowsOnlyWhileWaitingAndOnlyAfterTheDisplayIsUpToDate)
{
    start_at(5, 10);
    keys.type_slowly("ab");
    keys.pause();
    press(kIns);
    keys.pause();
    press(kEnter);
    edit();
    const std::vector<std::string> expected = {
        "update", "underline", "hidden",   // before a
        "update", "underline", "hidden",   // before b
        "update", "underline", "hidden",   // before Ins
        "update", "half block", "hidden",  // before Enter
    };
    EXPECT_EQ(display.events, expected);
    ASSERT_EQ(display.updates.size(), 4u);
    EXPECT_EQ(display.updates[1].cursor, (CursorPosition{5, 11}));
    EXPECT_EQ(display.updates[2].cursor, (CursorPosition{5, 12}));
}

TEST_F(LineEditor, CursorIsHiddenAgainWhenTheInputEndsDuringTheWait)
{
    keys.type("1");
    EXPECT_THROW(edit(), FatalError);
    ASSERT_FALSE(display.styles.empty());
    EXPECT_EQ(display.styles.back(), CursorStyle::Hidden);
}

TEST_F(LineEditor, BackspaceAtTheStartRemovesTheFirstCharacterAndDelRemovesTheOneAtTheCursor)
{
    start_at(1, 1);
    keys.type("abcd");
    press({kHome, kBackspace});  // b c d
    press({kRight, kDel});       // b d
    press({kEnd, kDel});         // nothing at the end
    press(kEnter);
    EXPECT_EQ(edit(), "bd");
    EXPECT_EQ(row(1).substr(0, 6), "bd  ..");
    EXPECT_EQ(bells(), 0u);

    press({kBackspace, kDel, kEnter});  // on an empty line: nothing
    EXPECT_EQ(edit(), "");
    EXPECT_EQ(bells(), 0u);
}

TEST_F(LineEditor, WordKeysStopAtTheStartsOfWordsOfLettersAndDigits)
{
    struct Case {
        const char* name;
        KeyPress start;
        KeyPress key;
        std::vector<int> columns;  // of the cursor after each press
    };
    const Case cases[] = {
        {"Ctrl+Right", kHome, kCtrlRight, {5, 8, 10, 10}},
        {"Ctrl+F", kHome, ctrl('F'), {5, 8, 10, 10}},
        {"Ctrl+Left", kEnd, kCtrlLeft, {8, 5, 1, 1}},
        {"Ctrl+B", kEnd, ctrl('B'), {8, 5, 1, 1}},
    };
    for (const Case& c : cases) {
        RecordingDisplay display;
        ScriptedKeys keys("ab  cd.ef");
        Console console(display, keys);
        keys.press(c.start);
        for (std::size_t i = 0; i < c.columns.size(); ++i) {
            keys.pause();
            keys.press(c.key);
        }
        keys.pause();
        keys.press(kEnter);
        EXPECT_EQ(edit_line(console), "ab  cd.ef");
        std::vector<int> columns;
        for (std::size_t i = 1; i < display.updates.size(); ++i)
            columns.push_back(display.updates[i].cursor.column);
        EXPECT_EQ(columns, c.columns) << c.name;
    }
}

TEST_F(LineEditor, WordKeysTreatSignsAndHighCharactersAsSeparators)
{
    start_at(1, 1);
    keys.type("x\x82y_z");  // e-acute and underscore are not letters here
    press({kHome, kCtrlRight});
    keys.type("1");
    press({kCtrlRight});
    keys.type("2");
    press(kEnter);
    EXPECT_EQ(edit(), "x\x82" "1_2");

    keys.type("ab_cd\x82" "ef");
    press({kCtrlLeft, kCtrlLeft});
    keys.type("1");  // over c
    press(kCtrlLeft);  // stops at the underscore
    keys.type("2");
    press(kEnter);
    EXPECT_EQ(edit(), "ab_2d\x82" "ef");
}

TEST_F(LineEditor, CtrlEndCutsTheRestAndBlanksWhatItGaveUp)
{
    start_at(1, 1);
    keys.type("abcdef");
    press({kLeft, kLeft, kLeft, kCtrlEnd, kEnter});
    EXPECT_EQ(edit(), "abc");
    EXPECT_EQ(row(1).substr(0, 8), "abc   ..");
    EXPECT_EQ(cursor(), (CursorPosition{1, 4}));
}

TEST_F(LineEditor, TabTypesSpacesToTheNextMultipleOfEight)
{
    start_at(1, 1);
    keys.type("abc");
    press(kTab);
    keys.type("x");  // at 8
    press(kTab);     // 8 more
    keys.type("y");
    press(kEnter);
    EXPECT_EQ(edit(), "abc     x       y");

    // In insert mode the spaces push the rest along, and insert stays on.
    keys.type("ab");
    press({kHome, kIns, kTab});
    keys.type("c");
    press(kEnter);
    EXPECT_EQ(edit(), "        cab");
}

TEST_F(LineEditor, RightAtTheEndTypesASpace)
{
    start_at(1, 1);
    keys.type("12");
    press({kRight, kEnter});
    EXPECT_EQ(edit(), "12 ");

    keys.type("ab");
    press({kHome, kRight});
    keys.type("X");
    press(kEnter);
    EXPECT_EQ(edit(), "aX");
}

TEST_F(LineEditor, LineStopsAt255WithOneBellAndBackspaceStillWorks)
{
    start_at(23, 3);
    keys.type(std::string(255, 'a'));
    keys.pause();
    keys.type("b");
    keys.pause();
    press(kTab);
    keys.pause();
    press({kBackspace, kEnter});
    EXPECT_EQ(edit(), std::string(254, 'a'));
    EXPECT_EQ(bells(), 2u);  // one for b, one for the Tab's space
}

TEST_F(LineEditor, InsideAFullLineOverwritingWorksAndInsertingRings)
{
    const std::string full(255, 'a');
    struct Case {
        const char* what;
        std::vector<KeyPress> moves;  // after the full line, before the typing
        const char* typed;            // each character a key of its own
        std::string line;
        std::uint64_t bells;
    };
    const Case cases[] = {
        {"overwrite at the start", {kHome}, "XY", "XY" + full.substr(2), 0},
        {"overwrite in the middle", {kHome, kRight, kRight}, "XY", "aaXY" + full.substr(4), 0},
        {"overwrite the last character", {kLeft}, "Z", full.substr(1) + "Z", 0},
        {"overwrite the last, then one past it", {kLeft}, "ZW", full.substr(1) + "Z", 1},
        {"insert at the start", {kHome, kIns}, "Y", full, 1},
        {"insert in the middle", {kHome, kRight, kIns}, "YZ", full, 2},
        {"insert before the last", {kLeft, kIns}, "Y", full, 1},
        {"append at the end", {}, "Y", full, 1},
    };
    for (const Case& c : cases) {
        RecordingDisplay case_display;
        ScriptedKeys case_keys;
        Console case_console(case_display, case_keys);
        case_console.move_cursor(1, 1);
        case_keys.type(full);
        case_keys.pause();
        for (const KeyPress& move : c.moves)
            case_keys.press(move);
        case_keys.type_slowly(c.typed);
        case_keys.pause();
        case_keys.press(kEnter);
        EXPECT_EQ(edit_line(case_console), c.line) << c.what;
        EXPECT_EQ(case_console.model().bell_count(), c.bells) << c.what;
    }
}

TEST_F(LineEditor, TypeAheadGroupIsRefusedWholeWhenItDoesNotFit)
{
    // 250 characters, then 20 typed ahead: a full group of 16 does not fit
    // and is refused with one bell, the 4 after it go in.
    start_at(1, 1);
    keys.type(std::string(250, 'a'));
    keys.pause();
    keys.type("0123456789ABCDEFGHIJ");
    keys.pause();
    press(kEnter);
    EXPECT_EQ(edit(), std::string(250, 'a') + "GHIJ");
    EXPECT_EQ(bells(), 1u);
}

TEST_F(LineEditor, SlowTypingIsPutInCharacterByCharacter)
{
    start_at(1, 1);
    keys.type(std::string(250, 'a'));
    keys.type_slowly("0123456789");
    keys.pause();
    press(kEnter);
    EXPECT_EQ(edit(), std::string(250, 'a') + "01234");
    EXPECT_EQ(bells(), 5u);
}

TEST_F(LineEditor, KeysTypedAheadShowAtOnceInOneUpdate)
{
    start_at(2, 1);
    keys.type("0123456789ABCDEF");
    keys.pause();
    press(kEnter);
    EXPECT_EQ(edit(), "0123456789ABCDEF");
    ASSERT_EQ(display.updates.size(), 1u);
    EXPECT_EQ(display.updates[0].row_text.substr(0, 17), "0123456789ABCDEF.");

    display.updates.clear();
    start_at(2, 1);
    keys.type_slowly("xyz");
    keys.pause();
    press(kEnter);
    EXPECT_EQ(edit(), "xyz");
    ASSERT_EQ(display.updates.size(), 4u);
    EXPECT_EQ(display.updates[1].row_text.substr(0, 17), "x123456789ABCDEF.");
    EXPECT_EQ(display.updates[2].row_text.substr(0, 17), "xy23456789ABCDEF.");
}

TEST_F(LineEditor, RedrawStartsAtTheFirstChangeAndBlanksTheGivenUpCell)
{
    // Cells written after the colour change show in its colours.
    start_at(1, 1);
    keys.type("abcdef");
    keys.pause();
    press({kLeft, kLeft, kLeft, kBackspace});  // c goes
    keys.pause();
    press(kEnter);
    display.on_update = [this] {
        if (display.updates.size() == 1)
            console.set_colour(15, 4);
    };
    EXPECT_EQ(edit(), "abdef");
    EXPECT_EQ(row(1).substr(0, 8), "abdef ..");
    EXPECT_EQ(model().row_colours(1).substr(0, 16), "0707" "4F4F4F4F" "0707");
    EXPECT_EQ(cursor(), (CursorPosition{1, 3}));
}

TEST_F(LineEditor, LineWrapsPastColumn80AndTheCursorShowsOnTheNextRowAtOnce)
{
    start_at(22, 3);
    keys.type(std::string(78, 'a'));  // fills row 22
    keys.pause();
    press(kEnter);
    EXPECT_EQ(edit(), std::string(78, 'a'));
    EXPECT_EQ(row(22), ".." + std::string(78, 'a'));
    // The cell the cursor stands on is written as a space.
    EXPECT_EQ(row(23).substr(0, 3), " ..");
    EXPECT_EQ(display.updates.back().cursor, (CursorPosition{23, 1}));
    EXPECT_EQ(cursor(), (CursorPosition{23, 1}));
    EXPECT_EQ(model().scroll_count(), 0u);
}

TEST_F(LineEditor, LinePastRow24ScrollsAndEditingFollowsItsNewPlace)
{
    start_at(23, 3);
    keys.type(std::string(78, 'a') + std::string(80, 'b') + "cc");
    press(kHome);
    keys.pause();
    press(kEnter);
    EXPECT_EQ(edit().size(), 160u);
    EXPECT_EQ(model().scroll_count(), 1u);
    EXPECT_EQ(row(22), ".." + std::string(78, 'a'));
    EXPECT_EQ(row(23), std::string(80, 'b'));
    EXPECT_EQ(row(24), "cc" + std::string(78, ' '));
    EXPECT_EQ(display.updates.back().cursor, (CursorPosition{22, 3}));
    EXPECT_EQ(cursor(), (CursorPosition{22, 3}));
}

TEST_F(LineEditor, InsertingAtTheStartPushesTheLineAcrossRowsAndScrolls)
{
    start_at(23, 3);
    keys.type(std::string(150, 'b'));
    press({kHome, kIns});
    keys.type(std::string(10, 'a'));
    press({kEnd, kLeft, kLeft, kBackspace, kEnter});
    EXPECT_EQ(edit(), std::string(10, 'a') + std::string(149, 'b'));
    EXPECT_EQ(model().scroll_count(), 1u);
    EXPECT_EQ(row(22), ".." + std::string(10, 'a') + std::string(68, 'b'));
    EXPECT_EQ(row(23), std::string(80, 'b'));
    EXPECT_EQ(row(24), std::string(1, 'b') + std::string(79, ' '));
    // Backspace from the start of row 24 steps back to column 80 of row 23.
    EXPECT_EQ(cursor(), (CursorPosition{23, 80}));
}

TEST_F(LineEditor, FullLineFromThePromptRowScrollsTwice)
{
    start_at(23, 3);
    keys.type(std::string(255, 'z'));
    keys.pause();
    press({kBackspace, kHome, kEnter});
    EXPECT_EQ(edit(), std::string(254, 'z'));
    EXPECT_EQ(model().scroll_count(), 2u);
    EXPECT_EQ(row(21), ".." + std::string(78, 'z'));
    EXPECT_EQ(row(24), std::string(16, 'z') + std::string(64, ' '));
    EXPECT_EQ(cursor(), (CursorPosition{21, 3}));
}

TEST_F(LineEditor, CursorJustPastColumn80AtTheStartMovesToTheNextRow)
{
    start_at(24, 1);
    console.write_text(std::string(80, 'P'));
    ASSERT_EQ(cursor(), (CursorPosition{24, 81}));
    keys.pause();
    keys.type("x");
    press(kEnter);
    EXPECT_EQ(edit(), "x");
    ASSERT_FALSE(display.updates.empty());
    EXPECT_EQ(display.updates[0].cursor, (CursorPosition{24, 1}));
    EXPECT_EQ(display.updates[0].row_text, std::string(80, ' '));
    EXPECT_EQ(model().scroll_count(), 1u);
    EXPECT_EQ(row(23), std::string(80, 'P'));
    EXPECT_EQ(row(24), "x" + std::string(79, ' '));
    EXPECT_EQ(cursor(), (CursorPosition{24, 2}));
}

TEST_F(LineEditor, ControlCharactersShowAsGlyphsInsideTheLine)
{
    start_at(1, 1);
    press({ctrl('A'), ctrl('D'), ctrl('O'), ctrl('Z'), ctrl('W'), kEnter});
    EXPECT_EQ(edit(), "\x01\x04\x0F\x1A\x17");
    EXPECT_EQ(row(1).substr(0, 6), "\x01\x04\x0F\x1A\x17.");
    EXPECT_EQ(cursor(), (CursorPosition{1, 6}));
}

TEST_F(LineEditor, EscErasesTheAnswerAndKeepsThePrompt)
{
    start_at(23, 3);
    console.write_text("Margin:");
    keys.type("123");
    press(kEsc);
    keys.type("4");
    press(kEnter);
    EXPECT_EQ(edit(), "4");
    EXPECT_EQ(row(23).substr(0, 14), "..Margin:4  ..");
    EXPECT_EQ(cursor(), (CursorPosition{23, 11}));
}

TEST_F(LineEditor, KeysWithoutMeaningRingTheBellOrAreIgnored)
{
    struct Case {
        const char* name;
        KeyPress key;
        std::uint64_t bells;
    };
    const Case cases[] = {
        {"F1", kF1, 0},
        {"F12", KeyPress::extended(134), 0},
        {"Up", kUp, 1},
        {"Down", KeyPress::extended(80), 1},
        {"PgDn", KeyPress::extended(81), 1},
        {"Ctrl+Home", KeyPress::extended(119), 1},
        {"Ctrl+G", ctrl('G'), 1},
        {"Ctrl+L", ctrl('L'), 1},
        {"Ctrl+^", KeyPress::character(30), 1},
        {"Shift+Tab", KeyPress::extended(15), 1},
        {"Ctrl+2", KeyPress::extended(3), 1},
        {"Alt+A", KeyPress::extended(30), 1},
        {"Alt+F12", KeyPress::extended(140), 1},
        {"253 from the keyboard", KeyPress::character(253), 0},
        {"keypad centre", KeyPress::extended(76), 0},
        {"Ctrl+Tab", KeyPress::extended(148), 0},
        // Both ends of every range of key codes, and the codes just outside.
        {"code 2", KeyPress::extended(2), 0},
        {"code 4", KeyPress::extended(4), 0},
        {"code 14", KeyPress::extended(14), 0},
        {"Alt+Q", KeyPress::extended(16), 1},
        {"Alt+P", KeyPress::extended(25), 1},
        {"code 26", KeyPress::extended(26), 0},
        {"code 29", KeyPress::extended(29), 0},
        {"Alt+L", KeyPress::extended(38), 1},
        {"code 39", KeyPress::extended(39), 0},
        {"code 43", KeyPress::extended(43), 0},
        {"Alt+Z", KeyPress::extended(44), 1},
        {"Alt+M", KeyPress::extended(50), 1},
        {"code 51", KeyPress::extended(51), 0},
        {"code 58", KeyPress::extended(58), 0},
        {"F10", KeyPress::extended(68), 0},
        {"code 69", KeyPress::extended(69), 0},
        {"code 70", KeyPress::extended(70), 0},
        {"PgUp", KeyPress::extended(73), 1},
        {"code 74", KeyPress::extended(74), 0},
        {"code 78", KeyPress::extended(78), 0},
        {"Shift+F1", KeyPress::extended(84), 1},
        {"Ctrl+PrtSc", KeyPress::extended(114), 1},
        {"Ctrl+PgDn", KeyPress::extended(118), 1},
        {"Ctrl+PgUp", KeyPress::extended(132), 1},
        {"F11", KeyPress::extended(133), 0},
        {"Shift+F11", KeyPress::extended(135), 1},
        {"code 141", KeyPress::extended(141), 0},
        {"code 255", KeyPress::extended(255), 0},
    };
    for (const Case& c : cases) {
        NullDisplay display;
        ScriptedKeys keys("ab");
        Console console(display, keys);
        keys.press(c.key);
        keys.press(kEnter);
        EXPECT_EQ(edit_line(console), "ab") << c.name;
        EXPECT_EQ(console.model().bell_count(), c.bells) << c.name;
        EXPECT_EQ(console.model().row_text(1).substr(0, 3), "ab ") << c.name;
    }
}

TEST_F(LineEditor, Byte254FromTheKeyboardIsTyped)
{
    press({KeyPress::character(254), KeyPress::character(255), kEnter});
    EXPECT_EQ(edit(), "\xFE\xFF");
    EXPECT_EQ(bells(), 0u);
}

TEST_F(LineEditor, BreakWritesBreakAtTheCursorOverTheWholeLineAndDropsWaitingKeys)
{
    start_at(23, 3);
    keys.type("12345");
    press({kLeft, kLeft, ctrl('C')});
    keys.type("zz");
    EXPECT_THROW(edit(), BreakRequested);
    EXPECT_EQ(row(23).substr(0, 14), "..123*Break*..");
    EXPECT_EQ(cursor(), (CursorPosition{23, 13}));
    EXPECT_EQ(keys.remaining(), 0u);
    EXPECT_EQ(keys.discarded(), 2u);
}

TEST_F(LineEditor, CtrlBreakPutsTheTypedAheadCharactersInFirst)
{
    start_at(23, 3);
    console.write_text("Size:");
    keys.type("12");
    press(KeyPress::ctrl_break());
    EXPECT_THROW(edit(), BreakRequested);
    EXPECT_EQ(row(23).substr(0, 18), "..Size:12*Break*..");
}

TEST_F(LineEditor, CtrlTFlipsTheKeyLabelsAndChangesNothingOnTheScreen)
{
    start_at(1, 1);
    keys.type("a");
    press({ctrl('T'), kEnter});
    EXPECT_EQ(edit(), "a");
    EXPECT_TRUE(console.key_labels());
    EXPECT_EQ(row(1).substr(0, 3), "a..");
    EXPECT_EQ(row(25), std::string(80, '.'));

    press({ctrl('T'), kEnter});
    edit();
    EXPECT_FALSE(console.key_labels());
}

TEST_F(LineEditor, EveryCallStartsWithAnEmptyLineInOverwriteMode)
{
    start_at(1, 1);
    press(kIns);
    keys.type("abc");
    press(kEnter);
    EXPECT_EQ(edit(), "abc");
    start_at(2, 1);
    keys.pause();
    press(kEnter);
    EXPECT_EQ(edit(), "");
    EXPECT_EQ(display.styles.back(), CursorStyle::Hidden);
    EXPECT_EQ(display.styles[display.styles.size() - 2], CursorStyle::Underline);
}

// Redirected standard input: bytes, not keys.
class RedirectedLineEditor : public LineEditor {
protected:
    RedirectedLineEditor() { keys.redirect(); }
};

TEST_F(RedirectedLineEditor, Bytes253And0AreTypedAnd254RingsTheBell)
{
    keys.type(std::string("a\xFD\xFE", 3) + std::string(1, '\0') + "\r");
    EXPECT_EQ(edit(), "a\xFD\xFE");
    EXPECT_EQ(bells(), 1u);
    EXPECT_EQ(row(1).substr(0, 4), "a\xFD\xFE.");
}

TEST_F(RedirectedLineEditor, ControlBytesActAsTheirKeys)
{
    keys.type("abc\x1B" "de\x08" "f\x09" "g\r");
    EXPECT_EQ(edit(), "df      g");
    keys.type("xy\x03" "zz");
    EXPECT_THROW(edit(), BreakRequested);
}

TEST_F(RedirectedLineEditor, EndOfInputShowsWhatWasTypedAndFailsWithError62)
{
    start_at(23, 3);
    keys.type("12");
    const auto error = fatal_error_from([&] { edit(); });
    ASSERT_TRUE(error) << "the line was returned";
    EXPECT_EQ(error->code(), ErrorCode::InputPastEndOfFile);
    EXPECT_EQ(error->site().offset, call_sites::kPrompt.offset);
    EXPECT_EQ(row(23).substr(0, 5), "..12.");
    EXPECT_EQ(cursor(), (CursorPosition{23, 5}));
}

TEST_F(LineEditor, EndOfScriptedKeyboardInputAlsoShowsTheTextAndFails)
{
    start_at(1, 1);
    keys.type("ab");
    const auto error = fatal_error_from([&] { edit(); });
    ASSERT_TRUE(error) << "the line was returned";
    EXPECT_EQ(error->code(), ErrorCode::InputPastEndOfFile);
    EXPECT_EQ(row(1).substr(0, 3), "ab.");
}

}  // namespace
}  // namespace qv
