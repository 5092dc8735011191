#include "screen/line_editor.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "base/fatal_error.h"

namespace qv {

namespace {

// Characters that arrive while more keys wait go in together, this many at most.
constexpr std::size_t kTypeAheadSize = 16;
constexpr std::size_t kTabWidth = 8;

enum class Act : std::uint8_t {
    Type,        // into the type-ahead group
    Complete,    // Enter
    Erase,       // the whole line
    RubOut,      // Backspace
    DeleteHere,  // Del
    Left,
    Right,
    Home,
    End,
    WordLeft,
    WordRight,
    CutToEnd,
    FlipInsert,
    Tab,
    Nothing,
    FlipKeyLabels,
    BreakProgram,
    Bell,
    Ignore,
};

struct KeyRule {
    Act act;
    bool insert_off = false;  // switched off before the key acts
};

constexpr KeyRule kTyped{Act::Type};
constexpr KeyRule kBell{Act::Bell};

// Character keys 0 to 31 from the keyboard.
constexpr std::array<KeyRule, 32> kControlKeys{{
    {Act::Ignore},           // 0
    kTyped,                  // 1 Ctrl+A
    {Act::WordLeft, true},   // 2 Ctrl+B
    {Act::BreakProgram},     // 3 Ctrl+C
    kTyped,                  // 4 Ctrl+D
    {Act::CutToEnd, true},   // 5 Ctrl+E
    {Act::WordRight, true},  // 6 Ctrl+F
    kBell,                   // 7 Ctrl+G
    {Act::RubOut},           // 8 Backspace
    {Act::Tab},              // 9 Tab
    {Act::Nothing, true},    // 10 Ctrl+J
    {Act::Home, true},       // 11 Ctrl+K
    kBell,                   // 12 Ctrl+L
    {Act::Complete},         // 13 Enter
    {Act::End, true},        // 14 Ctrl+N
    kTyped,                  // 15 Ctrl+O
    kTyped,                  // 16 Ctrl+P
    kTyped,                  // 17 Ctrl+Q
    {Act::FlipInsert},       // 18 Ctrl+R
    kTyped,                  // 19 Ctrl+S
    {Act::FlipKeyLabels},    // 20 Ctrl+T
    {Act::Erase, true},      // 21 Ctrl+U
    kTyped,                  // 22 Ctrl+V
    kTyped,                  // 23 Ctrl+W
    kTyped,                  // 24 Ctrl+X
    kTyped,                  // 25 Ctrl+Y
    kTyped,                  // 26 Ctrl+Z
    {Act::Erase, true},      // 27 Esc
    {Act::Right, true},      // 28 Ctrl+Backslash
    {Act::Left, true},       // 29 Ctrl+]
    kBell,                   // 30 Ctrl+^
    kBell,                   // 31 Ctrl+_
}};

struct ExtendedKeys {
    std::uint8_t first;
    std::uint8_t last;
    KeyRule rule;
};

// The extended keys the key model accepts; any other key code is ignored.
constexpr std::array kExtendedKeys{
    ExtendedKeys{3, 3, kBell},               // Ctrl+2
    ExtendedKeys{15, 15, kBell},             // Shift+Tab
    ExtendedKeys{16, 25, kBell},             // Alt+Q to Alt+P
    ExtendedKeys{30, 38, kBell},             // Alt+A to Alt+L
    ExtendedKeys{44, 50, kBell},             // Alt+Z to Alt+M
    ExtendedKeys{59, 68, {Act::Nothing}},    // F1 to F10
    ExtendedKeys{71, 71, {Act::Home, true}},
    ExtendedKeys{72, 72, kBell},             // Up
    ExtendedKeys{73, 73, kBell},             // PgUp
    ExtendedKeys{75, 75, {Act::Left, true}},
    ExtendedKeys{77, 77, {Act::Right, true}},
    ExtendedKeys{79, 79, {Act::End, true}},
    ExtendedKeys{80, 81, kBell},             // Down, PgDn
    ExtendedKeys{82, 82, {Act::FlipInsert}},
    ExtendedKeys{83, 83, {Act::DeleteHere}},
    ExtendedKeys{84, 114, kBell},            // Shift, Ctrl, Alt with F1 to F10; Ctrl+PrtSc
    ExtendedKeys{115, 115, {Act::WordLeft, true}},
    ExtendedKeys{116, 116, {Act::WordRight, true}},
    ExtendedKeys{117, 117, {Act::CutToEnd, true}},
    ExtendedKeys{118, 132, kBell},           // Ctrl+PgDn, Ctrl+Home, Alt+1 to Alt+=, Ctrl+PgUp
    ExtendedKeys{133, 134, {Act::Nothing}},  // F11, F12
    ExtendedKeys{135, 140, kBell},           // Shift, Ctrl, Alt with F11 or F12
};

KeyRule extended_rule(std::uint8_t key_code)
{
    for (const auto& keys : kExtendedKeys)
        if (key_code >= keys.first && key_code <= keys.last)
            return keys.rule;
    return {Act::Ignore};
}

struct EditKey {
    KeyRule rule;
    std::uint8_t typed = 0;  // the character a typing key puts in
};

// Bytes that a keyboard cannot type as themselves: 253 is ignored from it,
// and a redirected 0 types 254 while a redirected 254 only rings.
constexpr std::uint8_t kIgnoredOnKeyboard = 253;
constexpr std::uint8_t kRedirectedNul = 254;

EditKey edit_key(const KeyPress& key, bool from_keyboard)
{
    if (key.is_break())
        return {{Act::BreakProgram}};
    if (key.bytes.size() == 2 && key.bytes[0] == '\0')
        return {extended_rule(static_cast<std::uint8_t>(key.bytes[1]))};
    if (key.bytes.size() != 1)
        return {{Act::Ignore}};

    const auto code = static_cast<std::uint8_t>(key.bytes[0]);
    if (!from_keyboard) {
        // A file holds bytes, not keys: 0 and 254 cannot be typed as themselves.
        if (code == 0)
            return {kTyped, kRedirectedNul};
        if (code == kRedirectedNul)
            return {kBell};
        if (code == kIgnoredOnKeyboard)
            return {kTyped, code};
    } else if (code == kIgnoredOnKeyboard) {
        return {{Act::Ignore}};
    }
    if (code < kControlKeys.size())
        return {kControlKeys[code], code};
    return {kTyped, code};
}

bool is_word_char(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Shows the cursor for as long as it lives: only while the editor waits.
class ShownCursor {
public:
    ShownCursor(Display& display, CursorStyle style) : display_(display) { display_.set_cursor_style(style); }
    ~ShownCursor() { display_.set_cursor_style(CursorStyle::Hidden); }
    ShownCursor(const ShownCursor&) = delete;
    ShownCursor& operator=(const ShownCursor&) = delete;

private:
    Display& display_;
};

// The line and where the model's cursor stands in it. The screen is only
// ever moved along relative to that position: back one cell, or forward by
// writing the line's own characters again, so the line keeps its place on
// the screen whatever the print area scrolled meanwhile.
class LineEditor {
public:
    explicit LineEditor(Console& console) : console_(console), model_(console.model()) {}

    std::string run()
    {
        come_to_rest();
        for (;;) {
            const EditKey key = next_key();
            if (key.rule.act == Act::Type) {
                if (group_.size() == kTypeAheadSize)
                    put_group();
                group_ += static_cast<char>(key.typed);
                continue;
            }
            put_group();
            if (key.rule.insert_off)
                insert_ = false;
            if (key.rule.act == Act::Complete) {
                complete();
                return line_;
            }
            act(key.rule.act);
        }
    }

private:
    EditKey next_key()
    {
        KeySource& keys = console_.keys();
        try {
            std::optional<KeyPress> key = keys.poll_key();
            if (!key) {
                put_group();
                console_.flush();
                const ShownCursor shown(console_.display(),
                                        insert_ ? CursorStyle::HalfBlock : CursorStyle::Underline);
                key = keys.wait_key();
            }
            return edit_key(*key, keys.is_keyboard());
        } catch (const InputEnded&) {
            put_group();
            throw FatalError(ErrorCode::InputPastEndOfFile, call_sites::kPrompt);
        }
    }

    void act(Act action)
    {
        const std::size_t length = line_.size();
        switch (action) {
        case Act::Erase:
            line_.clear();
            p_ = 0;
            redraw(0, length);
            break;
        case Act::RubOut:
            if (p_ > 0) {
                --p_;
                line_.erase(p_, 1);
                redraw(p_, length);
            } else if (length > 0) {
                line_.erase(0, 1);
                redraw(0, length);
            }
            break;
        case Act::DeleteHere:
            if (p_ < length) {
                line_.erase(p_, 1);
                redraw(p_, length);
            }
            break;
        case Act::Left:
            if (p_ > 0)
                rest_at(p_ - 1);
            break;
        case Act::Right:
            if (p_ < length)
                rest_at(p_ + 1);
            else
                put_in(" ");
            break;
        case Act::Home:
            rest_at(0);
            break;
        case Act::End:
            rest_at(length);
            break;
        case Act::WordLeft: {
            std::size_t q = p_;
            while (q > 0 && !is_word_char(line_[q - 1]))
                --q;
            while (q > 0 && is_word_char(line_[q - 1]))
                --q;
            rest_at(q);
            break;
        }
        case Act::WordRight: {
            std::size_t q = p_;
            while (q < length && is_word_char(line_[q]))
                ++q;
            while (q < length && !is_word_char(line_[q]))
                ++q;
            rest_at(q);
            break;
        }
        case Act::CutToEnd:
            line_.resize(p_);
            redraw(p_, length);
            break;
        case Act::FlipInsert:
            insert_ = !insert_;
            break;
        case Act::Tab:
            put_in(std::string(kTabWidth - p_ % kTabWidth, ' '));
            break;
        case Act::FlipKeyLabels:
            console_.set_key_labels(!console_.key_labels());
            break;
        case Act::BreakProgram:
            break_program();
            break;
        case Act::Bell:
            ring();
            break;
        case Act::Type:
        case Act::Complete:
        case Act::Nothing:
        case Act::Ignore:
            break;
        }
    }

    void put_group()
    {
        if (group_.empty())
            return;
        put_in(group_);
        group_.clear();
    }

    void put_in(std::string_view text)
    {
        const std::size_t length = line_.size();
        const std::size_t new_length = insert_ ? length + text.size() : std::max(length, p_ + text.size());
        if (new_length > kMaxLineLength) {
            ring();
            return;
        }
        const std::size_t from = p_;
        if (insert_)
            line_.insert(p_, text);
        else
            line_.replace(p_, std::min(text.size(), length - p_), text);
        p_ += text.size();
        redraw(from, length);
    }

    void ring() { model_.write_text("\a"); }

    // Brings the screen up to date from the first changed position; cells
    // that a shorter line gives up become spaces.
    void redraw(std::size_t from, std::size_t old_length)
    {
        move_to(from);
        move_to(line_.size());
        for (; at_ < old_length; ++at_)
            model_.write_glyph(' ');
        rest_at(p_);
    }

    void rest_at(std::size_t position)
    {
        p_ = position;
        move_to(position);
        come_to_rest();
    }

    // Forward writes the line's characters again; backward steps one cell
    // at a time. Only positions the line covers are passed going forward.
    void move_to(std::size_t position)
    {
        while (at_ > position) {
            step_back();
            --at_;
        }
        for (; at_ < position; ++at_)
            model_.write_glyph(static_cast<std::uint8_t>(line_[at_]));
    }

    void step_back()
    {
        CursorPosition cursor = model_.cursor();
        if (cursor.column > 1) {
            --cursor.column;
        } else if (cursor.row > 1) {
            --cursor.row;
            cursor.column = kScreenColumns;
        }
        model_.place_cursor(cursor);
    }

    // A cursor just past column 80 shows at the start of the next row: the
    // character there is written (scrolling if need be) and stepped back onto.
    void come_to_rest()
    {
        if (model_.cursor().column != kPastLastColumn)
            return;
        model_.write_glyph(p_ < line_.size() ? static_cast<std::uint8_t>(line_[p_]) : std::uint8_t{' '});
        step_back();
    }

    // The whole line shows; the cursor stays where Enter found it.
    void complete()
    {
        const CursorPosition cursor = model_.cursor();
        move_to(line_.size());
        model_.place_cursor(cursor);
    }

    [[noreturn]] void break_program()
    {
        const CursorPosition cursor = model_.cursor();
        move_to(line_.size());
        console_.keys().discard_typed_keys();
        model_.place_cursor(cursor);
        console_.write_text("*Break*");
        throw BreakRequested{};
    }

    Console& console_;
    ScreenModel& model_;
    std::string line_;
    std::size_t p_ = 0;       // the cursor position in the line
    std::size_t at_ = 0;      // where the model's cursor stands in the line
    bool insert_ = false;
    std::string group_;       // typed characters not yet in the line
};

}  // namespace

std::string edit_line(Console& console) { return LineEditor(console).run(); }

}  // namespace qv
