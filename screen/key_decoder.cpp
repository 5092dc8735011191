#include "screen/key_decoder.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>

#include "base/ascii_text.h"
#include "screen/cp437.h"

namespace qv {

namespace {

constexpr char kEsc = '\033';
// Longer than any key or report a terminal sends; a held sequence that
// grows past it is garbage.
constexpr std::size_t kMaxHeld = 32;

// xterm's modifier parameter is 1 plus a set of these bits.
enum class Modifier : unsigned { Shift = 1, Alt = 2, Ctrl = 4, Meta = 8 };

class Modifiers {
public:
    constexpr Modifiers() = default;
    constexpr Modifiers(Modifier modifier) : bits_(static_cast<unsigned>(modifier)) {}
    static constexpr Modifiers from_bits(unsigned bits)
    {
        Modifiers modifiers;
        modifiers.bits_ = bits & 15;
        return modifiers;
    }
    constexpr bool has(Modifier modifier) const { return (bits_ & static_cast<unsigned>(modifier)) != 0; }
    constexpr bool none() const { return bits_ == 0; }
    constexpr unsigned bits() const { return bits_; }

private:
    unsigned bits_ = 0;
};

constexpr Modifiers operator|(Modifiers a, Modifiers b) { return Modifiers::from_bits(a.bits() | b.bits()); }
constexpr Modifiers operator|(Modifier a, Modifier b) { return Modifiers(a) | Modifiers(b); }

enum class Key : std::uint8_t {
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    Home, End, Insert, Delete, PageUp, PageDown, Up, Down, Right, Left,
    BackTab, Centre,
};

Key function_key(int index) { return static_cast<Key>(static_cast<int>(Key::F1) + index); }

// PC key codes of a key alone and with Shift, Ctrl or Alt; 0 where the key
// model has no code and drops the press.
struct KeyCodes {
    std::uint8_t plain, shift, ctrl, alt;
};
constexpr std::array<KeyCodes, 24> kKeyCodes{{
    {59, 84, 94, 104},  {60, 85, 95, 105},  {61, 86, 96, 106},  {62, 87, 97, 107},
    {63, 88, 98, 108},  {64, 89, 99, 109},  {65, 90, 100, 110},  {66, 91, 101, 111},
    {67, 92, 102, 112}, {68, 93, 103, 113}, {133, 135, 137, 139}, {134, 136, 138, 140},
    {71, 0, 119, 0},    // Home
    {79, 0, 117, 0},    // End
    {82, 0, 0, 0},      // Ins
    {83, 0, 0, 0},      // Del
    {73, 0, 132, 0},    // PgUp
    {81, 0, 118, 0},    // PgDn
    {72, 0, 0, 0},      // Up
    {80, 0, 0, 0},      // Down
    {77, 0, 116, 0},    // Right
    {75, 0, 115, 0},    // Left
    {15, 15, 0, 0},     // Shift+Tab
    {0, 0, 0, 0},       // keypad centre
}};
static_assert(kKeyCodes.size() == static_cast<std::size_t>(Key::Centre) + 1);

// With several modifiers the PC keyboard lets Alt win over Ctrl, and Ctrl
// over Shift; Meta counts as Alt.
std::uint8_t pc_code(Key key, Modifiers modifiers)
{
    const KeyCodes& codes = kKeyCodes[static_cast<std::size_t>(key)];
    if (modifiers.has(Modifier::Alt) || modifiers.has(Modifier::Meta))
        return codes.alt;
    if (modifiers.has(Modifier::Ctrl))
        return codes.ctrl;
    if (modifiers.has(Modifier::Shift))
        return codes.shift;
    return codes.plain;
}

// The Alt form of an extended key, for rxvt's ESC prefix on a whole key.
std::optional<std::uint8_t> with_alt(const KeyPress& press)
{
    if (press.bytes.size() != 2)
        return std::nullopt;
    const auto code = static_cast<std::uint8_t>(press.bytes[1]);
    for (const KeyCodes& codes : kKeyCodes)
        if (codes.alt != 0 && (code == codes.plain || code == codes.shift || code == codes.ctrl || code == codes.alt))
            return codes.alt;
    return std::nullopt;
}

// CSI n ~ and its rxvt forms CSI n $, CSI n ^, CSI n @.
struct NumberedKey {
    int number;
    Key key;
    Modifiers modifiers;
};
constexpr std::array<NumberedKey, 20> kNumberedKeys{{
    {1, Key::Home, {}}, {2, Key::Insert, {}}, {3, Key::Delete, {}}, {4, Key::End, {}},
    {5, Key::PageUp, {}}, {6, Key::PageDown, {}},
    {7, Key::Home, {}}, {8, Key::End, {}},  // rxvt
    {11, Key::F1, {}}, {12, Key::F2, {}}, {13, Key::F3, {}}, {14, Key::F4, {}}, {15, Key::F5, {}},
    {17, Key::F6, {}}, {18, Key::F7, {}}, {19, Key::F8, {}}, {20, Key::F9, {}}, {21, Key::F10, {}},
    // Also Shift+F1/F2 on rxvt, which has no way to tell them from F11/F12.
    {23, Key::F11, {}}, {24, Key::F12, {}},
}};
// kbd's keymaps for the Linux console (and its terminfo) give Shift+F1-F8
// the strings of F13-F20.
constexpr std::array<NumberedKey, 8> kLinuxShiftedKeys{{
    {25, Key::F1, Modifier::Shift}, {26, Key::F2, Modifier::Shift},
    {28, Key::F3, Modifier::Shift}, {29, Key::F4, Modifier::Shift},
    {31, Key::F5, Modifier::Shift}, {32, Key::F6, Modifier::Shift},
    {33, Key::F7, Modifier::Shift}, {34, Key::F8, Modifier::Shift},
}};
// rxvt counts Shift+F1 as F11, so these are Shift+F3-F10; the kernel's
// built-in keymap agrees.
constexpr std::array<NumberedKey, 8> kRxvtShiftedKeys{{
    {25, Key::F3, Modifier::Shift}, {26, Key::F4, Modifier::Shift},
    {28, Key::F5, Modifier::Shift}, {29, Key::F6, Modifier::Shift},
    {31, Key::F7, Modifier::Shift}, {32, Key::F8, Modifier::Shift},
    {33, Key::F9, Modifier::Shift}, {34, Key::F10, Modifier::Shift},
}};

// CSI 1;m X and SS3 m X: the key by its final byte.
struct FinalKey {
    char final;
    Key key;
    Modifiers modifiers;
};
constexpr std::array<FinalKey, 13> kCsiFinals{{
    {'A', Key::Up, {}}, {'B', Key::Down, {}}, {'C', Key::Right, {}}, {'D', Key::Left, {}},
    {'H', Key::Home, {}}, {'F', Key::End, {}},
    {'E', Key::Centre, {}}, {'G', Key::Centre, {}}, {'Z', Key::BackTab, {}},
    // rxvt's Shift+arrows
    {'a', Key::Up, Modifier::Shift}, {'b', Key::Down, Modifier::Shift},
    {'c', Key::Right, Modifier::Shift}, {'d', Key::Left, Modifier::Shift},
}};
// F1-F4 with modifiers, CSI 1;m P to CSI 1;m S: only in that form, for
// the same finals with other parameters are editing functions or reports
// (st's Delete is CSI P, a cursor position report CSI 12;40 R).
constexpr std::array<FinalKey, 4> kCsiFunctionFinals{{
    {'P', Key::F1, {}}, {'Q', Key::F2, {}}, {'R', Key::F3, {}}, {'S', Key::F4, {}},
}};

// st outside keypad-transmit mode sends for some editing keys the control
// function they stand for: DCH, SM insert mode, ED.
struct EditingFunction {
    std::string_view parameters;
    char final;
    Key key;
    Modifiers modifiers;
};
constexpr std::array<EditingFunction, 3> kEditingFunctions{{
    {"", 'P', Key::Delete, {}}, {"4", 'h', Key::Insert, {}}, {"", 'J', Key::End, Modifier::Ctrl},
}};

constexpr std::array<FinalKey, 15> kSs3Finals{{
    {'A', Key::Up, {}}, {'B', Key::Down, {}}, {'C', Key::Right, {}}, {'D', Key::Left, {}},
    {'H', Key::Home, {}}, {'F', Key::End, {}},
    {'P', Key::F1, {}}, {'Q', Key::F2, {}}, {'R', Key::F3, {}}, {'S', Key::F4, {}},
    {'E', Key::Centre, {}},
    // rxvt's Ctrl+arrows
    {'a', Key::Up, Modifier::Ctrl}, {'b', Key::Down, Modifier::Ctrl},
    {'c', Key::Right, Modifier::Ctrl}, {'d', Key::Left, Modifier::Ctrl},
}};

// The keypad in application mode still types its characters.
struct FinalChar {
    char final;
    char character;
};
constexpr std::array<FinalChar, 19> kKeypadChars{{
    {'M', '\r'}, {'I', '\t'}, {'X', '='}, {'j', '*'}, {'k', '+'}, {'l', ','}, {'m', '-'},
    {'n', '.'}, {'o', '/'}, {'p', '0'}, {'q', '1'}, {'r', '2'}, {'s', '3'}, {'t', '4'},
    {'u', '5'}, {'v', '6'}, {'w', '7'}, {'x', '8'}, {'y', '9'},
}};

// Alt with a letter, digit, - or =: the PC codes run along the key rows.
struct AltRow {
    std::string_view keys;
    std::uint8_t first_code;
};
constexpr std::array<AltRow, 4> kAltRows{{
    {"qwertyuiop", 16}, {"asdfghjkl", 30}, {"zxcvbnm", 44}, {"1234567890-=", 120},
}};

std::optional<std::uint8_t> alt_code(char c)
{
    if (c >= 'A' && c <= 'Z')
        c = static_cast<char>(c - 'A' + 'a');
    for (const AltRow& row : kAltRows)
        if (const auto at = row.keys.find(c); at != std::string_view::npos)
            return static_cast<std::uint8_t>(row.first_code + at);
    return std::nullopt;
}

bool within(char c, int low, int high)
{
    const auto b = static_cast<unsigned char>(c);
    return b >= low && b <= high;
}

// The terminal's answer to DECRQSS, DCS Ps $ r Pt ST, at the front of the
// bytes.
struct ShapeAnswer {
    enum class Kind { NotAnAnswer, Partial, Whole, Overlong } kind = Kind::NotAnAnswer;
    std::size_t length = 0;     // Whole: the answer's bytes
    std::optional<int> shape;   // Whole: the DECSCUSR number it named
};

// Pt "N q": the shape the terminal has. A terminal that cannot say sends
// no Pt; xterm before patch 354 inverted Ps, so only Pt is trusted.
std::optional<int> shape_named(std::string_view text)
{
    if (text.size() < 3 || text.size() > 4 || !text.ends_with(" q"))
        return std::nullopt;
    int shape = 0;
    for (const char c : text.substr(0, text.size() - 2)) {
        if (!is_ascii_digit(c))
            return std::nullopt;
        shape = shape * 10 + (c - '0');
    }
    return shape <= 6 ? std::optional(shape) : std::nullopt;
}

ShapeAnswer read_shape_answer(std::string_view bytes)
{
    using Kind = ShapeAnswer::Kind;
    if (bytes.size() < 2 || bytes[0] != kEsc || bytes[1] != 'P')
        return {};
    std::size_t i = 2;
    while (i < bytes.size() && i < 4 && is_ascii_digit(bytes[i]))
        ++i;
    for (const char expected : {'$', 'r'}) {
        if (i == bytes.size())
            return {Kind::Partial, 0, std::nullopt};
        if (bytes[i++] != expected)
            return {};
    }
    // No key sends DCS Ps $ r: from here the bytes are the answer.
    const std::size_t end = bytes.find("\x1B\\", i);
    if (end != std::string_view::npos && end + 2 <= kMaxCursorShapeAnswer)
        return {Kind::Whole, end + 2, shape_named(bytes.substr(i, end - i))};
    if (end != std::string_view::npos)
        return {Kind::Overlong, end + 2, std::nullopt};
    if (bytes.size() >= kMaxCursorShapeAnswer)
        return {Kind::Overlong, bytes.size(), std::nullopt};
    return {Kind::Partial, 0, std::nullopt};
}

// What the front of the held bytes comes to.
struct Step {
    enum class Kind { Hold, Drop, Press } kind = Kind::Hold;
    std::size_t length = 0;
    KeyPress press{};
};

Step held() { return {}; }
Step dropped(std::size_t length) { return {Step::Kind::Drop, length, {}}; }
Step pressed(std::size_t length, KeyPress press) { return {Step::Kind::Press, length, std::move(press)}; }

Step key_step(std::size_t length, Key key, Modifiers modifiers)
{
    const std::uint8_t code = pc_code(key, modifiers);
    return code != 0 ? pressed(length, KeyPress::extended(code)) : dropped(length);
}

Step alt_step(std::size_t length, char c)
{
    const auto code = alt_code(c);
    return code ? pressed(length, KeyPress::extended(*code)) : dropped(length);
}

// Parameters "n;m": empty fields are 0; nothing if anything but digits and
// semicolons (private markers, sub-parameters).
std::optional<std::vector<int>> parse_numbers(std::string_view text)
{
    std::vector<int> numbers;
    if (text.empty())
        return numbers;
    numbers.push_back(0);
    for (const char c : text) {
        if (c == ';')
            numbers.push_back(0);
        else if (is_ascii_digit(c))
            numbers.back() = std::min(numbers.back() * 10 + (c - '0'), 100000);
        else
            return std::nullopt;
    }
    return numbers;
}

std::optional<Modifiers> xterm_modifiers(int m)
{
    if (m == 0)
        return Modifiers{};
    if (m < 1 || m > 16)
        return std::nullopt;
    return Modifiers::from_bits(static_cast<unsigned>(m - 1));
}

// CSI X, CSI 1;m X, and the older CSI m X / SS3 m X.
std::optional<Modifiers> letter_modifiers(const std::vector<int>& numbers)
{
    if (numbers.empty())
        return Modifiers{};
    if (numbers.size() == 1)
        return xterm_modifiers(numbers[0]);
    if (numbers.size() == 2 && numbers[0] <= 1)
        return xterm_modifiers(numbers[1]);
    return std::nullopt;
}

template <std::size_t N>
const NumberedKey* find_number(const std::array<NumberedKey, N>& table, int number)
{
    const auto it = std::find_if(table.begin(), table.end(), [&](const NumberedKey& k) { return k.number == number; });
    return it != table.end() ? &*it : nullptr;
}

template <typename Table>
auto find_final(const Table& table, char final) -> decltype(&*table.begin())
{
    const auto it = std::find_if(table.begin(), table.end(), [&](const auto& k) { return k.final == final; });
    return it != table.end() ? &*it : nullptr;
}

Step numbered_key_step(std::size_t length, const std::vector<int>& numbers, char final, TerminalFamily family)
{
    Modifiers modifiers;
    if (final == '~') {
        if (numbers.empty() || numbers.size() > 2)
            return dropped(length);
        const auto m = xterm_modifiers(numbers.size() == 2 ? numbers[1] : 1);
        if (!m)
            return dropped(length);
        modifiers = *m;
    } else {
        if (numbers.size() != 1)
            return dropped(length);
        modifiers = final == '$' ? Modifier::Shift : final == '^' ? Modifier::Ctrl : Modifier::Ctrl | Modifier::Shift;
    }
    const NumberedKey* key = find_number(kNumberedKeys, numbers[0]);
    if (!key)
        key = family == TerminalFamily::LinuxConsole ? find_number(kLinuxShiftedKeys, numbers[0])
                                                       : find_number(kRxvtShiftedKeys, numbers[0]);
    if (!key)
        return dropped(length);
    return key_step(length, key->key, modifiers | key->modifiers);
}

// A typed character, as the code page 437 byte with its glyph; one that
// has none is dropped.
Step utf8_step(std::string_view bytes, bool timed_out)
{
    const Utf8Character decoded = decode_utf8(bytes);
    switch (decoded.status) {
    case Utf8Character::Status::Incomplete:
        return timed_out ? dropped(decoded.length) : held();
    case Utf8Character::Status::Invalid:
        return dropped(decoded.length);
    case Utf8Character::Status::Complete:
        break;
    }
    if (const auto code = unicode_to_cp437(decoded.character))
        return pressed(decoded.length, KeyPress::character(*code));
    return dropped(decoded.length);
}

// The rules for one family of terminal and one configuration.
class Reader {
public:
    Reader(const KeyDecoderConfig& config, TerminalFamily family) : config_(config), family_(family) {}

    // The terminal's own key strings come first: the longest one that
    // matches wins, unless the built-in tables read a longer sequence.
    Step step(std::string_view bytes, bool timed_out) const
    {
        std::size_t match = 0;
        std::uint8_t code = 0;
        bool longer = false;
        for (const auto& [text, key_code] : config_.terminal_keys) {
            if (text.size() > bytes.size())
                longer = longer || text.starts_with(bytes);
            else if (text.size() > match && bytes.starts_with(text)) {
                match = text.size();
                code = key_code;
            }
        }
        if (longer && !timed_out)
            return held();
        Step built_in = built_in_step(bytes, timed_out);
        if (match != 0 && (built_in.kind == Step::Kind::Hold || built_in.length <= match))
            return pressed(match, KeyPress::extended(code));
        return built_in;
    }

private:
    Step built_in_step(std::string_view bytes, bool timed_out) const
    {
        const auto b = static_cast<unsigned char>(bytes[0]);
        if (b == 0x1B)
            return escape_step(bytes, timed_out);
        if (b == 0)
            return pressed(1, KeyPress::extended(3));  // Ctrl+2
        // Backspace sends the erase character, Ctrl+Backspace the other of
        // 8 and 127; the key model has them the other way round from ASCII.
        const unsigned char erase = config_.erase_char == 8 ? 8 : 127;
        if (b == erase)
            return pressed(1, KeyPress::character(8));
        if (b == 8 || b == 127)
            return pressed(1, KeyPress::character(127));
        if (b >= 0x80 && config_.utf8)
            return utf8_step(bytes, timed_out);
        return pressed(1, KeyPress::character(b));
    }

    Step escape_step(std::string_view bytes, bool timed_out) const
    {
        if (bytes.size() == 1)
            return timed_out ? pressed(1, KeyPress::character(27)) : held();
        const char c = bytes[1];
        if (c == '[')
            return csi_step(bytes, timed_out);
        if (c == 'O')
            return ss3_step(bytes, timed_out);
        if (c == kEsc)
            return meta_escape_step(bytes, timed_out);
        if (within(c, 0x80, 0xFF) && config_.utf8) {
            const Step character = utf8_step(bytes.substr(1), timed_out);
            return character.kind == Step::Kind::Hold ? held() : dropped(1 + character.length);
        }
        return alt_step(2, c);
    }

    // ESC ESC: rxvt puts ESC before a whole key for Alt; otherwise Alt+Esc.
    Step meta_escape_step(std::string_view bytes, bool timed_out) const
    {
        if (bytes.size() == 2)
            return timed_out ? dropped(2) : held();
        if (bytes[2] != '[' && bytes[2] != 'O')
            return dropped(2);
        const Step inner = step(bytes.substr(1), timed_out);
        if (inner.kind == Step::Kind::Hold)
            return held();
        if (inner.kind == Step::Kind::Press)
            if (const auto code = with_alt(inner.press))
                return pressed(1 + inner.length, KeyPress::extended(*code));
        return dropped(1 + inner.length);
    }

    // CSI parameters (0x30-0x3F) intermediates (0x20-0x2F) final (0x40-0x7E).
    Step csi_step(std::string_view bytes, bool timed_out) const
    {
        const auto unfinished = [&] { return timed_out ? dropped(bytes.size()) : held(); };
        if (bytes.size() == 2)
            return unfinished();  // also Alt+[, which is dropped anyway
        if (bytes[2] == '[') {
            // The Linux console's F1-F5: CSI [ A to CSI [ E.
            if (bytes.size() == 3)
                return unfinished();
            const char c = bytes[3];
            if (c >= 'A' && c <= 'E')
                return key_step(4, function_key(c - 'A'), {});
            return within(c, 0x20, 0x7E) ? dropped(4) : dropped(3);
        }
        if (bytes[2] == 'O')
            return csi_o_step(bytes, timed_out);
        if (bytes[2] == 'M' && family_ != TerminalFamily::St)
            // A mouse report: three raw bytes follow. (st's Ctrl+Delete
            // outside keypad-transmit mode is CSI M alone.)
            return bytes.size() < 6 ? unfinished() : dropped(6);

        std::size_t i = 2;
        while (i < bytes.size() && within(bytes[i], 0x30, 0x3F))
            ++i;
        const std::string_view parameters = bytes.substr(2, i - 2);
        const auto numbers = parse_numbers(parameters);
        // rxvt ends Shift+key with $, which is an intermediate byte in
        // ECMA-48; after one plain number it ends the key.
        if (i < bytes.size() && bytes[i] == '$' && numbers && numbers->size() == 1)
            return numbered_key_step(i + 1, *numbers, '$', family_);
        const std::size_t intermediates = i;
        while (i < bytes.size() && within(bytes[i], 0x20, 0x2F))
            ++i;
        if (i == bytes.size())
            return unfinished();
        if (!within(bytes[i], 0x40, 0x7E))
            return dropped(i);
        const std::size_t length = i + 1;
        const char final = bytes[i];
        if (i != intermediates || !numbers)
            return dropped(length);
        if (final == '~' || final == '^' || final == '@')
            return numbered_key_step(length, *numbers, final, family_);
        for (const EditingFunction& function : kEditingFunctions)
            if (function.final == final && function.parameters == parameters)
                return key_step(length, function.key, function.modifiers);
        if (const FinalKey* key = find_final(kCsiFunctionFinals, final)) {
            if (numbers->size() != 2 || (*numbers)[0] != 1)
                return dropped(length);
            const auto modifiers = xterm_modifiers((*numbers)[1]);
            return modifiers ? key_step(length, key->key, *modifiers) : dropped(length);
        }
        const FinalKey* key = find_final(kCsiFinals, final);
        const auto modifiers = letter_modifiers(*numbers);
        if (!key || !modifiers)
            return dropped(length);
        return key_step(length, key->key, *modifiers | key->modifiers);
    }

    // CSI O: alone, a focus-out report; with parameters, terminology's F1-F4
    // with modifiers (CSI O 3 P for Alt+F1, konsole's SS3 3 P). Anything
    // else of that form is dropped whole, parameters and final included.
    Step csi_o_step(std::string_view bytes, bool timed_out) const
    {
        if (bytes.size() == 3)
            return timed_out ? dropped(3) : held();
        std::size_t i = 3;
        while (i < bytes.size() && within(bytes[i], 0x30, 0x3F))
            ++i;
        if (i == 3)
            return dropped(3);
        const std::size_t intermediates = i;
        while (i < bytes.size() && within(bytes[i], 0x20, 0x2F))
            ++i;
        if (i == bytes.size())
            return timed_out ? dropped(i) : held();
        if (!within(bytes[i], 0x40, 0x7E))
            return dropped(i);
        const std::size_t length = i + 1;
        const FinalKey* key = find_final(kCsiFunctionFinals, bytes[i]);
        const auto numbers = parse_numbers(bytes.substr(3, intermediates - 3));
        const auto modifiers = numbers ? letter_modifiers(*numbers) : std::nullopt;
        if (!key || !modifiers || i != intermediates)
            return dropped(length);
        return key_step(length, key->key, *modifiers | key->modifiers);
    }

    // SS3: application cursor keys, F1-F4, the keypad, and xterm's older
    // SS3 1;m P and SS3 m P.
    Step ss3_step(std::string_view bytes, bool timed_out) const
    {
        if (bytes.size() == 2)
            return timed_out ? alt_step(2, 'O') : held();
        std::size_t i = 2;
        while (i < bytes.size() && within(bytes[i], 0x30, 0x3F))
            ++i;
        if (i == bytes.size())
            return timed_out ? dropped(i) : held();
        if (!within(bytes[i], 0x40, 0x7E))
            return i == 2 ? alt_step(2, 'O') : dropped(i);
        const std::size_t length = i + 1;
        const char final = bytes[i];
        const auto numbers = parse_numbers(bytes.substr(2, i - 2));
        const auto modifiers = numbers ? letter_modifiers(*numbers) : std::nullopt;
        if (!modifiers)
            return dropped(length);
        if (const FinalKey* key = find_final(kSs3Finals, final))
            return key_step(length, key->key, *modifiers | key->modifiers);
        if (const FinalChar* key = find_final(kKeypadChars, final); key && modifiers->none())
            return pressed(length, KeyPress::character(static_cast<unsigned char>(key->character)));
        return dropped(length);
    }

    const KeyDecoderConfig& config_;
    TerminalFamily family_;
};

}  // namespace

TerminalFamily terminal_family(std::string_view term)
{
    if (term.starts_with("linux"))
        return TerminalFamily::LinuxConsole;
    if (term.find("rxvt") != std::string_view::npos)
        return TerminalFamily::Rxvt;
    if (term == "st" || term.starts_with("st-") || term.starts_with("stterm"))
        return TerminalFamily::St;
    return TerminalFamily::Xterm;
}

namespace {

// The names kf1 to kf63; they live as long as the tables that point at them.
const char* function_key_capability(int number)
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all;
        for (int n = 1; n <= 63; ++n)
            all.push_back("kf" + std::to_string(n));
        return all;
    }();
    return names[static_cast<std::size_t>(number - 1)].c_str();
}

struct CapabilityKey {
    const char* capability;
    Key key;
    Modifiers modifiers;
};
constexpr std::array<CapabilityKey, 17> kCursorCapabilities{{
    {"khome", Key::Home, {}}, {"kcuu1", Key::Up, {}}, {"kpp", Key::PageUp, {}}, {"kcub1", Key::Left, {}},
    {"kcuf1", Key::Right, {}}, {"kend", Key::End, {}}, {"kcud1", Key::Down, {}}, {"knp", Key::PageDown, {}},
    {"kich1", Key::Insert, {}}, {"kdch1", Key::Delete, {}}, {"kcbt", Key::BackTab, {}},
    {"kLFT5", Key::Left, Modifier::Ctrl}, {"kRIT5", Key::Right, Modifier::Ctrl}, {"kEND5", Key::End, Modifier::Ctrl},
    {"kNXT5", Key::PageDown, Modifier::Ctrl}, {"kHOM5", Key::Home, Modifier::Ctrl},
    {"kPRV5", Key::PageUp, Modifier::Ctrl},
}};

}  // namespace

const std::vector<TerminfoKey>& terminfo_key_capabilities()
{
    static const std::vector<TerminfoKey> keys = [] {
        // Twelve at a time: alone, then with Shift, Ctrl, Ctrl+Shift, Alt
        // and Alt+Shift (kf61-kf63 only); the PC codes let Ctrl and Alt win.
        constexpr std::array<Modifiers, 6> kGroups{Modifiers{},    Modifier::Shift,
                                                   Modifier::Ctrl, Modifier::Ctrl | Modifier::Shift,
                                                   Modifier::Alt,  Modifier::Alt | Modifier::Shift};
        std::vector<TerminfoKey> all;
        for (int n = 1; n <= 63; ++n)
            all.push_back({function_key_capability(n), pc_code(function_key((n - 1) % 12), kGroups[(n - 1) / 12])});
        for (const CapabilityKey& cursor : kCursorCapabilities)
            all.push_back({cursor.capability, pc_code(cursor.key, cursor.modifiers)});
        return all;
    }();
    return keys;
}

const std::vector<TerminfoKey>& terminfo_key_capabilities(std::string_view term)
{
    static const std::vector<TerminfoKey> linux_keys = [] {
        std::vector<TerminfoKey> keys = terminfo_key_capabilities();
        std::erase_if(keys, [](const TerminfoKey& k) { return std::string_view(k.capability) == "kcbt"; });
        return keys;
    }();
    static const std::vector<TerminfoKey> rxvt_keys = [] {
        // F13-F22 are Shift+F3-F12.
        std::vector<TerminfoKey> keys = terminfo_key_capabilities();
        for (TerminfoKey& key : keys)
            for (int n = 13; n <= 22; ++n)
                if (std::string_view(key.capability) == function_key_capability(n))
                    key.key_code = pc_code(function_key(n - 11), Modifier::Shift);
        return keys;
    }();
    switch (terminal_family(term)) {
    case TerminalFamily::LinuxConsole: return linux_keys;
    case TerminalFamily::Rxvt: return rxvt_keys;
    case TerminalFamily::Xterm:
    case TerminalFamily::St:
        break;
    }
    return terminfo_key_capabilities();
}

KeyDecoder::KeyDecoder(KeyDecoderConfig config)
    : config_(std::move(config)), family_(terminal_family(config_.term))
{
    // A one-byte key string would shadow a character key.
    std::erase_if(config_.terminal_keys, [](const auto& key) { return key.first.size() < 2; });
}

void KeyDecoder::feed(std::string_view bytes, DecoderTime now)
{
    if (bytes.empty())
        return;
    // What was held had run out before these bytes came.
    if (const auto due = deadline(); due && now >= *due)
        drain(true, now);
    pending_.append(bytes);
    pending_since_ = now;
    drain(false, now);
}

std::optional<KeyPress> KeyDecoder::next(DecoderTime now)
{
    if (ready_.empty())
        if (const auto due = deadline(); due && now >= *due)
            drain(true, now);
    if (ready_.empty())
        return std::nullopt;
    KeyPress press = std::move(ready_.front());
    ready_.pop_front();
    return press;
}

std::optional<DecoderTime> KeyDecoder::deadline() const
{
    if (shape_answer_held_ || skipping_shape_answer_)
        return shape_awaited_until_;
    if (pending_.empty() && !discarding_)
        return std::nullopt;
    return pending_since_ + config_.escape_delay;
}

void KeyDecoder::discard_keys()
{
    ready_.clear();
    discarding_ = false;
    // The start of an answer stays: the rest of it is on its way.
    if (!shape_answer_held_)
        pending_.clear();
}

void KeyDecoder::await_cursor_shape(DecoderTime until)
{
    shape_awaited_until_ = until;
    shape_.reset();
}

std::optional<int> KeyDecoder::take_cursor_shape() { return std::exchange(shape_, std::nullopt); }

bool KeyDecoder::take_shape_answer(std::string_view bytes, std::size_t& at, DecoderTime now)
{
    if (!shape_awaited_until_ || now >= *shape_awaited_until_)
        return false;
    const std::string_view rest = bytes.substr(at);
    if (skipping_shape_answer_) {
        // The rest of an over-long answer, up to its ST.
        const std::size_t end = rest.find("\x1B\\");
        if (end != std::string_view::npos) {
            at += end + 2;
            skipping_shape_answer_ = false;
            shape_awaited_until_.reset();
        } else if (rest.back() == kEsc) {
            at = bytes.size() - 1;  // perhaps the start of ST
            shape_answer_held_ = true;
        } else {
            at = bytes.size();
        }
        return true;
    }
    const ShapeAnswer answer = read_shape_answer(rest);
    switch (answer.kind) {
    case ShapeAnswer::Kind::NotAnAnswer:
        return false;
    case ShapeAnswer::Kind::Partial:
        shape_answer_held_ = true;
        return true;
    case ShapeAnswer::Kind::Whole:
        at += answer.length;
        shape_ = answer.shape;
        shape_awaited_until_.reset();
        return true;
    case ShapeAnswer::Kind::Overlong:
        at += answer.length;
        skipping_shape_answer_ = rest.substr(0, answer.length).find("\x1B\\") == std::string_view::npos;
        if (!skipping_shape_answer_)
            shape_awaited_until_.reset();
        return true;
    }
    return false;
}

void KeyDecoder::drain(bool timed_out, DecoderTime now)
{
    if (timed_out)
        discarding_ = false;
    if (shape_awaited_until_ && now >= *shape_awaited_until_) {
        // The answer's time is up: what came of it is dropped, and from
        // now on such bytes are keys again.
        if (shape_answer_held_)
            pending_.clear();
        shape_awaited_until_.reset();
        skipping_shape_answer_ = false;
    }
    shape_answer_held_ = false;
    const Reader reader(config_, family_);
    const std::string_view bytes(pending_);
    std::size_t at = 0;
    while (at < bytes.size()) {
        if (take_shape_answer(bytes, at, now)) {
            if (shape_answer_held_)
                break;
            continue;
        }
        if (discarding_) {
            // Eat the rest of the over-long sequence up to its final byte.
            if (!within(bytes[at], 0x20, 0x3F))
                discarding_ = false;
            if (within(bytes[at], 0x20, 0x7E))
                ++at;
            continue;
        }
        const Step step = reader.step(bytes.substr(at), timed_out);
        if (step.kind == Step::Kind::Hold) {
            if (bytes.size() - at > kMaxHeld) {
                discarding_ = true;
                at = bytes.size();
            }
            break;
        }
        if (step.kind == Step::Kind::Press)
            ready_.push_back(step.press);
        at += step.length;
    }
    pending_.erase(0, at);
}

}  // namespace qv
