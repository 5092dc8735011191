#include "screen/key_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qv {
namespace {

using namespace std::string_view_literals;
using std::chrono::milliseconds;

// Keys as a line of text: a character key is its code, an extended key "x"
// and its key code.
std::string describe(const std::vector<KeyPress>& keys)
{
    std::string text;
    for (const KeyPress& key : keys) {
        if (!text.empty())
            text += ' ';
        if (key.bytes.size() == 1)
            text += std::to_string(static_cast<unsigned char>(key.bytes[0]));
        else if (key.bytes.size() == 2 && key.bytes[0] == '\0')
            text += "x" + std::to_string(static_cast<unsigned char>(key.bytes[1]));
        else
            text += "?";
    }
    return text;
}

// Bytes as they read in a terminal table: \E for ESC, ^X for controls.
std::string printable(std::string_view bytes)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b == 27)
            text += "\\E";
        else if (b < 32)
            text += {'^', static_cast<char>(b + 64)};
        else if (b >= 127)
            text += {'\\', 'x', kHex[b >> 4], kHex[b & 15]};
        else
            text += c;
    }
    return text;
}

std::vector<KeyPress> keys_at(KeyDecoder& decoder, int ms)
{
    std::vector<KeyPress> keys;
    while (auto key = decoder.next(milliseconds(ms)))
        keys.push_back(*key);
    return keys;
}

KeyDecoderConfig config_for(std::string term)
{
    KeyDecoderConfig config;
    config.term = std::move(term);
    return config;
}

struct KeyRow {
    std::string_view bytes;
    int code;
};

// What each terminal sends for the accepted extended keys.
const std::vector<KeyRow> kXtermKeys{
    {"\033OP", 59}, {"\033OQ", 60}, {"\033OR", 61}, {"\033OS", 62}, {"\033[15~", 63}, {"\033[17~", 64},
    {"\033[18~", 65}, {"\033[19~", 66}, {"\033[20~", 67}, {"\033[21~", 68}, {"\033[23~", 133}, {"\033[24~", 134},
    {"\033[1;2P", 84}, {"\033[1;2Q", 85}, {"\033[1;2R", 86}, {"\033[1;2S", 87}, {"\033[15;2~", 88},
    {"\033[17;2~", 89}, {"\033[18;2~", 90}, {"\033[19;2~", 91}, {"\033[20;2~", 92}, {"\033[21;2~", 93},
    {"\033[23;2~", 135}, {"\033[24;2~", 136},
    {"\033[1;5P", 94}, {"\033[1;5Q", 95}, {"\033[1;5R", 96}, {"\033[1;5S", 97}, {"\033[15;5~", 98},
    {"\033[17;5~", 99}, {"\033[18;5~", 100}, {"\033[19;5~", 101}, {"\033[20;5~", 102}, {"\033[21;5~", 103},
    {"\033[23;5~", 137}, {"\033[24;5~", 138},
    {"\033[1;3P", 104}, {"\033[1;3Q", 105}, {"\033[1;3R", 106}, {"\033[1;3S", 107}, {"\033[15;3~", 108},
    {"\033[17;3~", 109}, {"\033[18;3~", 110}, {"\033[19;3~", 111}, {"\033[20;3~", 112}, {"\033[21;3~", 113},
    {"\033[23;3~", 139}, {"\033[24;3~", 140},
    // older modifier forms, and several modifiers: Alt over Ctrl over Shift
    {"\033O1;2P", 84}, {"\033O5P", 94}, {"\033O3S", 107},
    {"\033[1;6P", 94}, {"\033[15;4~", 108}, {"\033[24;8~", 140}, {"\033[1;9P", 104},
    // normal and application cursor keys
    {"\033[H", 71}, {"\033[A", 72}, {"\033[5~", 73}, {"\033[D", 75}, {"\033[C", 77}, {"\033[F", 79},
    {"\033[B", 80}, {"\033[6~", 81}, {"\033[2~", 82}, {"\033[3~", 83},
    {"\033OH", 71}, {"\033OA", 72}, {"\033OD", 75}, {"\033OC", 77}, {"\033OF", 79}, {"\033OB", 80},
    {"\033[1;5D", 115}, {"\033[1;5C", 116}, {"\033[1;5F", 117}, {"\033[6;5~", 118}, {"\033[1;5H", 119},
    {"\033[5;5~", 132}, {"\033[1;6D", 115},
    {"\033[Z", 15}, {"\033[1;2Z", 15},
};

// terminology's F1-F4 with modifiers, CSI O m P: konsole's SS3 m P after a [.
const std::vector<KeyRow> kTerminologyKeys{
    {"\033[O3P", 104}, {"\033[O3Q", 105}, {"\033[O3R", 106}, {"\033[O3S", 107},
    {"\033[O2P", 84},  {"\033[O5S", 97},  {"\033[O1;3Q", 105},
};

const std::vector<KeyRow> kTmuxKeys{{"\033[1~", 71}, {"\033[4~", 79}};

// st outside keypad-transmit mode (measured), then in it; its function
// keys are xterm's.
const std::vector<KeyRow> kStKeys{
    {"\033[P", 83}, {"\033[4h", 82}, {"\033[J", 117}, {"\033[H", 71}, {"\033[4~", 79},
    {"\033[3~", 83}, {"\033[2~", 82}, {"\033[1;5F", 117}, {"\033[1~", 71},
};

const std::vector<KeyRow> kLinuxKeys{
    {"\033[[A", 59}, {"\033[[B", 60}, {"\033[[C", 61}, {"\033[[D", 62}, {"\033[[E", 63}, {"\033[17~", 64},
    {"\033[18~", 65}, {"\033[19~", 66}, {"\033[20~", 67}, {"\033[21~", 68}, {"\033[23~", 133}, {"\033[24~", 134},
    {"\033[25~", 84}, {"\033[26~", 85}, {"\033[28~", 86}, {"\033[29~", 87},
    {"\033[31~", 88}, {"\033[32~", 89}, {"\033[33~", 90}, {"\033[34~", 91},
    {"\033[1~", 71}, {"\033[A", 72}, {"\033[5~", 73}, {"\033[D", 75}, {"\033[C", 77}, {"\033[4~", 79},
    {"\033[B", 80}, {"\033[6~", 81}, {"\033[2~", 82}, {"\033[3~", 83},
    {"\033OA", 72}, {"\033OD", 75}, {"\033OC", 77}, {"\033OB", 80},
};

const std::vector<KeyRow> kRxvtKeys{
    {"\033[11~", 59}, {"\033[12~", 60}, {"\033[13~", 61}, {"\033[14~", 62}, {"\033[15~", 63}, {"\033[17~", 64},
    {"\033[18~", 65}, {"\033[19~", 66}, {"\033[20~", 67}, {"\033[21~", 68}, {"\033[23~", 133}, {"\033[24~", 134},
    {"\033[25~", 86}, {"\033[26~", 87}, {"\033[28~", 88}, {"\033[29~", 89},
    {"\033[31~", 90}, {"\033[32~", 91}, {"\033[33~", 92}, {"\033[34~", 93}, {"\033[23$", 135}, {"\033[24$", 136},
    {"\033[11^", 94}, {"\033[12^", 95}, {"\033[13^", 96}, {"\033[14^", 97}, {"\033[15^", 98}, {"\033[17^", 99},
    {"\033[18^", 100}, {"\033[19^", 101}, {"\033[20^", 102}, {"\033[21^", 103}, {"\033[23^", 137}, {"\033[24^", 138},
    {"\033\033[11~", 104}, {"\033\033[12~", 105}, {"\033\033[13~", 106}, {"\033\033[14~", 107},
    {"\033\033[15~", 108}, {"\033\033[17~", 109}, {"\033\033[18~", 110}, {"\033\033[19~", 111},
    {"\033\033[20~", 112}, {"\033\033[21~", 113}, {"\033\033[23~", 139}, {"\033\033[24~", 140},
    {"\033[7~", 71}, {"\033[A", 72}, {"\033[5~", 73}, {"\033[D", 75}, {"\033[C", 77}, {"\033[8~", 79},
    {"\033[B", 80}, {"\033[6~", 81}, {"\033[2~", 82}, {"\033[3~", 83},
    {"\033OA", 72}, {"\033OD", 75}, {"\033OC", 77}, {"\033OB", 80},
    {"\033Od", 115}, {"\033Oc", 116}, {"\033[8^", 117}, {"\033[6^", 118}, {"\033[7^", 119}, {"\033[5^", 132},
    {"\033[7@", 119}, {"\033[Z", 15},
};

// Alt with letters, digits, - and = (an ESC prefix on every terminal), and NUL.
const std::vector<KeyRow> kEveryTerminalKeys{
    {"\033q", 16}, {"\033w", 17}, {"\033e", 18}, {"\033r", 19}, {"\033t", 20}, {"\033y", 21}, {"\033u", 22},
    {"\033i", 23}, {"\033o", 24}, {"\033p", 25}, {"\033a", 30}, {"\033s", 31}, {"\033d", 32}, {"\033f", 33},
    {"\033g", 34}, {"\033h", 35}, {"\033j", 36}, {"\033k", 37}, {"\033l", 38}, {"\033z", 44}, {"\033x", 45},
    {"\033c", 46}, {"\033v", 47}, {"\033b", 48}, {"\033n", 49}, {"\033m", 50},
    {"\0331", 120}, {"\0332", 121}, {"\0333", 122}, {"\0334", 123}, {"\0335", 124}, {"\0336", 125},
    {"\0337", 126}, {"\0338", 127}, {"\0339", 128}, {"\0330", 129}, {"\033-", 130}, {"\033=", 131},
    {"\033Q", 16}, {"\033M", 50}, {"\033A", 30}, {"\0"sv, 3},
};

std::vector<KeyRow> operator+(std::vector<KeyRow> a, const std::vector<KeyRow>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct Family {
    const char* term;
    std::vector<KeyRow> keys;
};

const std::vector<Family> kFamilies{
    {"xterm-256color", kXtermKeys + kTerminologyKeys + kEveryTerminalKeys},
    {"terminology", kXtermKeys + kTerminologyKeys + kEveryTerminalKeys},
    {"xterm", kXtermKeys + kStKeys + kEveryTerminalKeys},
    {"st-256color", kXtermKeys + kStKeys + kEveryTerminalKeys},
    {"tmux-256color", kXtermKeys + kTmuxKeys + kEveryTerminalKeys},
    {"screen", kXtermKeys + kTmuxKeys + kEveryTerminalKeys},
    {"linux", kLinuxKeys + kEveryTerminalKeys},
    {"rxvt-unicode-256color", kRxvtKeys + kEveryTerminalKeys},
};

TEST(KeyDecoder, DecodesEveryAcceptedKeyOfEachTerminal)
{
    for (const Family& family : kFamilies) {
        std::string all;
        std::vector<KeyPress> expected_all;
        for (const KeyRow& row : family.keys) {
            SCOPED_TRACE(std::string(family.term) + " " + printable(row.bytes));
            const KeyPress expected = KeyPress::extended(static_cast<unsigned char>(row.code));

            KeyDecoder whole(config_for(family.term));
            whole.feed(row.bytes, milliseconds(0));
            EXPECT_EQ(describe(keys_at(whole, 0)), describe({expected}));
            EXPECT_FALSE(whole.deadline());

            // One byte a millisecond: nothing comes out before the last.
            KeyDecoder trickle(config_for(family.term));
            std::vector<KeyPress> got;
            for (std::size_t i = 0; i < row.bytes.size(); ++i) {
                trickle.feed(row.bytes.substr(i, 1), milliseconds(i));
                auto keys = keys_at(trickle, static_cast<int>(i));
                EXPECT_TRUE(keys.empty() || i + 1 == row.bytes.size()) << "early at byte " << i;
                got.insert(got.end(), keys.begin(), keys.end());
            }
            EXPECT_EQ(describe(got), describe({expected}));

            all += row.bytes;
            expected_all.push_back(expected);
        }
        SCOPED_TRACE(family.term);
        KeyDecoder decoder(config_for(family.term));
        decoder.feed(all, milliseconds(0));
        EXPECT_EQ(describe(keys_at(decoder, 0)), describe(expected_all));
    }
}

struct Dropped {
    const char* term;
    std::string_view bytes;
};

// Complete sequences with no PC key code: nothing comes out, and the key
// typed after them is read whole.
const std::vector<Dropped> kDropped{
    {"xterm", "\033[1;5A"}, {"xterm", "\033[1;5B"}, {"xterm", "\033[1;2A"}, {"xterm", "\033[1;2D"},
    {"xterm", "\033[1;3D"}, {"xterm", "\033[1;3C"}, {"xterm", "\033[1;2H"}, {"xterm", "\033[6;2~"},
    {"xterm", "\033[2;5~"}, {"xterm", "\033[3;3~"}, {"xterm", "\033[E"}, {"xterm", "\033OE"},
    {"xterm", "\033[M !!"}, {"xterm", "\033[M\xff\xfe\x80"}, {"xterm", "\033[<0;12;5M"}, {"xterm", "\033[<0;12;5m"},
    {"xterm", "\033[I"}, {"xterm", "\033[O"}, {"xterm", "\033[200~"}, {"xterm", "\033[201~"},
    // CSI O with parameters is terminology's F1-F4 or nothing, never typed.
    {"xterm", "\033[O3A"}, {"xterm", "\033[O3z"}, {"xterm", "\033[O1;2;3P"}, {"xterm", "\033[O3;P"},
    {"xterm", "\033[O17P"}, {"xterm", "\033[O3 P"}, {"xterm", "\033[O3j"},
    // A cursor key with a first parameter other than 1 is no key.
    {"xterm", "\033[2;1B"}, {"xterm", "\033[2;5D"}, {"xterm", "\033[0;3A"},
    {"xterm", "\033[5z"}, {"xterm", "\033[?1;2c"}, {"xterm", "\033[12;40R"}, {"xterm", "\033[27;5;9~"},
    {"xterm", "\033[97;5u"}, {"xterm", "\033[99~"}, {"xterm", "\033[1;17A"}, {"xterm", "\033[1;5:3A"},
    {"xterm", "\033[1 q"}, {"xterm", "\033Oz"}, {"xterm", "\033O2j"},
    {"xterm", "\033[11111111111111111111111111111111111111111~"},
    {"xterm", "\033;"}, {"xterm", "\033'"}, {"xterm", "\033`"}, {"xterm", "\033\\"}, {"xterm", "\033,"},
    {"xterm", "\033."}, {"xterm", "\033/"}, {"xterm", "\033]"}, {"xterm", "\033\x7f"}, {"xterm", "\033\r"},
    {"xterm", "\033\t"}, {"xterm", "\033\033"}, {"xterm", "\033\xc3\xa9"}, {"xterm", "\033!"},
    // Never F1 to F4: only CSI 1;m P is, and CSI P is st's Delete.
    {"xterm", "\033[1P"}, {"st-256color", "\033[1P"}, {"linux", "\033[1P"}, {"rxvt", "\033[1P"},
    // Shift+Tab has no code with Alt or Ctrl.
    {"xterm", "\033[1;3Z"}, {"xterm", "\033[1;4Z"}, {"xterm", "\033[1;5Z"}, {"xterm", "\033[1;6Z"},
    {"rxvt", "\033\033[Z"},
    {"xterm", "\033[2P"}, {"xterm", "\033[5Q"}, {"xterm", "\033[3;5P"}, {"xterm", "\033[R"}, {"xterm", "\033[S"},
    // st's Shift and Ctrl with editing keys outside keypad-transmit mode,
    // which the key model drops; Ctrl+Delete, CSI M, is no mouse report there.
    {"st-256color", "\033[2J"}, {"st-256color", "\033[K"}, {"st-256color", "\033[2K"}, {"st-256color", "\033[L"},
    {"st-256color", "\033[4l"}, {"st-256color", "\033[M"},
    {"linux", "\033[G"}, {"linux", "\033[[Z"}, {"linux", "\033\t"},
    {"rxvt", "\033[a"}, {"rxvt", "\033[b"}, {"rxvt", "\033[c"}, {"rxvt", "\033[d"}, {"rxvt", "\033Oa"},
    {"rxvt", "\033Ob"}, {"rxvt", "\033\033[D"}, {"rxvt", "\033[2^"}, {"rxvt", "\033[3$"}, {"rxvt", "\033\033OA"},
};

TEST(KeyDecoder, SwallowsSequencesWithoutAKeyWhole)
{
    for (const Dropped& row : kDropped) {
        SCOPED_TRACE(std::string(row.term) + " " + printable(row.bytes));
        KeyDecoder decoder(config_for(row.term));
        decoder.feed(std::string(row.bytes) + "x", milliseconds(0));
        std::vector<KeyPress> got = keys_at(decoder, 0);
        const auto late = keys_at(decoder, 1000);
        got.insert(got.end(), late.begin(), late.end());
        EXPECT_EQ(describe(got), "120");
    }
}

struct Event {
    int at;
    std::optional<std::string_view> bytes;  // fed then; none: read the keys then
};

// Plays the events on the decoder: the keys of each read in brackets,
// "[] [27]".
std::string reads_of(KeyDecoder& decoder, const std::vector<Event>& events)
{
    std::string reads;
    for (const Event& event : events) {
        if (event.bytes) {
            decoder.feed(*event.bytes, milliseconds(event.at));
            continue;
        }
        if (!reads.empty())
            reads += ' ';
        reads += "[" + describe(keys_at(decoder, event.at)) + "]";
    }
    return reads;
}

struct Timed {
    const char* name;
    int escape_delay;
    std::vector<Event> events;
    const char* expected;  // the keys of each read in brackets
};

const std::vector<Timed> kTimed{
    {"lone Esc waits out the delay", 25, {{0, "\033"}, {24, {}}, {25, {}}}, "[] [27]"},
    {"Esc then [A within the delay is Up", 25, {{0, "\033"}, {24, "[A"}, {24, {}}}, "[x72]"},
    {"Esc then [A after the delay, unread", 25, {{0, "\033"}, {26, "[A"}, {26, {}}}, "[27 91 65]"},
    {"Esc read, then [A", 25, {{0, "\033"}, {26, {}}, {30, "[A"}, {30, {}}}, "[27] [91 65]"},
    {"Esc x split is Alt+X", 25, {{0, "\033"}, {5, "x"}, {5, {}}}, "[x45]"},
    {"unfinished CSI is dropped", 25, {{0, "\033["}, {26, {}}, {27, "A"}, {27, {}}}, "[] [65]"},
    {"unfinished CSI 1; is dropped", 25, {{0, "\033[1;"}, {26, {}}, {27, "5D"}, {27, {}}}, "[] [53 68]"},
    {"unfinished SS3 parameters are dropped", 25, {{0, "\033O1;"}, {26, {}}}, "[]"},
    {"unfinished Linux F key is dropped", 25, {{0, "\033[["}, {26, {}}}, "[]"},
    {"Alt+Esc is dropped", 25, {{0, "\033\033"}, {26, {}}}, "[]"},
    {"Alt on an unfinished key is dropped", 25, {{0, "\033\033["}, {26, {}}}, "[]"},
    {"lone SS3 is Alt+O", 25, {{0, "\033O"}, {24, {}}, {25, {}}}, "[] [x24]"},
    {"SS3 then P is F1", 25, {{0, "\033O"}, {10, "P"}, {10, {}}}, "[x59]"},
    {"the delay counts from the last byte", 25, {{0, "\033[1"}, {20, ";5"}, {40, "D"}, {40, {}}}, "[x115]"},
    {"keys before a held Esc come at once", 25, {{0, "a\033"}, {0, {}}, {25, {}}}, "[97] [27]"},
    {"a longer delay", 100, {{0, "\033"}, {99, {}}, {100, {}}}, "[] [27]"},
    {"UTF-8 split across reads", 25, {{0, "\xc3"}, {10, "\xa9"}, {10, {}}}, "[130]"},
    {"unfinished UTF-8 is dropped", 25, {{0, "\xe2\x95"}, {26, {}}, {27, "a"}, {27, {}}}, "[] [97]"},
    {"a focus-out report alone is dropped", 25, {{0, "\033[O"}, {24, {}}, {26, {}}}, "[] []"},
    {"a terminology key split across reads", 25, {{0, "\033[O"}, {10, "3"}, {20, "S"}, {20, {}}}, "[x107]"},
    {"an unfinished terminology key is dropped whole", 25, {{0, "\033[O3"}, {26, {}}, {27, "P"}, {27, {}}},
     "[] [80]"},
    {"an over-long sequence is eaten to its end", 25,
     {{0, "\033[11111111111111111111111111111111111"}, {1, "1111;2~x"}, {1, {}}}, "[120]"},
    {"an over-long sequence ends with the delay", 25,
     {{0, "\033[11111111111111111111111111111111111"}, {30, "12"}, {30, {}}}, "[49 50]"},
};

TEST(KeyDecoder, ResolvesHeldPrefixesByTime)
{
    for (const Timed& row : kTimed) {
        SCOPED_TRACE(row.name);
        KeyDecoderConfig config = config_for("xterm-256color");
        config.escape_delay = milliseconds(row.escape_delay);
        KeyDecoder decoder(config);
        EXPECT_EQ(reads_of(decoder, row.events), row.expected);
    }
}

TEST(KeyDecoder, DeadlineFollowsTheLastHeldByte)
{
    KeyDecoder decoder(config_for("xterm"));
    EXPECT_FALSE(decoder.deadline());
    decoder.feed("\033", milliseconds(10));
    EXPECT_EQ(decoder.deadline(), milliseconds(35));
    decoder.feed("[", milliseconds(20));
    EXPECT_EQ(decoder.deadline(), milliseconds(45));
    decoder.feed("A", milliseconds(21));
    EXPECT_FALSE(decoder.deadline());
    EXPECT_EQ(describe(keys_at(decoder, 21)), "x72");
}

// The terminal's answer to the cursor shape question, awaited until 1000
// ms: taken out whole, in one piece or many, and never read as keys;
// anything else is keys as always.
struct ShapeRow {
    const char* name;
    bool awaited;
    std::vector<Event> events;
    const char* expected;  // the keys of each read in brackets
    std::optional<int> shape;
};

// An answer longer than any the decoder reads, and its pieces (the rows
// hold views of them).
const std::string kOverlong = "\033P1$r" + std::string(40, '4') + " q\033\\x";
const std::string kOverlongPieces[] = {kOverlong.substr(0, 30), kOverlong.substr(30, 12), kOverlong.substr(42, 6),
                                       kOverlong.substr(48), kOverlong.substr(0, 40)};

const std::vector<ShapeRow> kShapeAnswers{
    {"whole", true, {{0, "\033P1$r4 q\033\\x"}, {0, {}}}, "[120]", 4},
    {"the terminal's default", true, {{0, "\033P1$r0 q\033\\"}, {0, {}}}, "[]", 0},
    {"cannot say", true, {{0, "\033P0$r\033\\x"}, {0, {}}}, "[120]", std::nullopt},
    {"xterm's old inverted Ps", true, {{0, "\033P0$r2 q\033\\"}, {0, {}}}, "[]", 2},
    {"between keys", true, {{0, "a\033P1$r4 q\033\\b"}, {0, {}}}, "[97 98]", 4},
    {"in chunks far apart", true,
     {{0, "\033P"}, {100, {}}, {200, "1$"}, {300, "r2"}, {400, {}}, {500, " q\033"}, {600, "\\x"}, {600, {}}},
     "[] [] [120]", 2},
    {"cut off after $r, dropped whole when its time is up", true,
     {{0, "\033P1$r4 q"}, {999, {}}, {1000, {}}, {1001, "x"}, {1001, {}}}, "[] [] [120]", std::nullopt},
    {"cut off before $r, dropped whole when its time is up", true,
     {{0, "\033P1"}, {999, {}}, {1000, {}}, {1001, "x"}, {1001, {}}}, "[] [] [120]", std::nullopt},
    {"over-long, skipped to its end", true, {{0, kOverlong}, {0, {}}}, "[120]", std::nullopt},
    {"over-long in chunks", true,
     {{0, kOverlongPieces[0]}, {10, kOverlongPieces[1]}, {20, kOverlongPieces[2]}, {30, kOverlongPieces[3]},
      {30, {}}},
     "[120]", std::nullopt},
    {"over-long without an end, skipped until its time is up", true,
     {{0, kOverlongPieces[4]}, {10, "1234"}, {10, {}}, {1000, {}}, {1001, "x"}, {1001, {}}}, "[] [] [120]",
     std::nullopt},
    {"hostile text in it", true, {{0, "\033P1$r4 q\r\033[2J\007\033\\x"}, {0, {}}}, "[120]", std::nullopt},
    {"a shape no cursor has", true, {{0, "\033P1$r99 q\033\\x"}, {0, {}}}, "[120]", std::nullopt},
    {"Alt+P that cannot start an answer", true, {{0, "\033Px"}, {0, {}}}, "[x25 120]", std::nullopt},
    {"Esc keeps its own delay", true, {{0, "\033"}, {24, {}}, {25, {}}}, "[] [27]", std::nullopt},
    {"not awaited: typed keys", false, {{0, "\033P1$r4 q"}, {0, {}}}, "[x25 49 36 114 52 32 113]", std::nullopt},
    {"after its time: typed keys", true, {{1000, "\033P1$r4 q"}, {1000, {}}}, "[x25 49 36 114 52 32 113]",
     std::nullopt},
    {"a second answer is not awaited", true, {{0, "\033P1$r4 q\033\\\033P1$"}, {0, {}}}, "[x25 49 36]", 4},
};

TEST(KeyDecoder, TakesTheCursorShapeAnswerOutOfTheKeysWhole)
{
    for (const ShapeRow& row : kShapeAnswers) {
        SCOPED_TRACE(row.name);
        KeyDecoder decoder(config_for("xterm-256color"));
        if (row.awaited)
            decoder.await_cursor_shape(milliseconds(1000));
        EXPECT_EQ(reads_of(decoder, row.events), row.expected);
        EXPECT_EQ(decoder.take_cursor_shape(), row.shape);
        EXPECT_EQ(decoder.take_cursor_shape(), std::nullopt);
        EXPECT_FALSE(decoder.deadline() && *decoder.deadline() > milliseconds(1000)) << "held past its time";
    }
}

TEST(KeyDecoder, AnAnswerOnItsWayOutlastsDiscardedKeys)
{
    KeyDecoder decoder(config_for("xterm"));
    decoder.await_cursor_shape(milliseconds(1000));
    decoder.feed("ab\033P1$r", milliseconds(0));
    EXPECT_EQ(decoder.deadline(), milliseconds(1000));
    decoder.discard_keys();
    decoder.feed("3 q\033\\c", milliseconds(500));
    EXPECT_EQ(describe(keys_at(decoder, 500)), "99");
    EXPECT_EQ(decoder.take_cursor_shape(), 3);
}

struct CharRow {
    bool utf8;
    int erase;
    std::string_view bytes;
    const char* expected;
};

const std::vector<CharRow> kCharacters{
    {true, 127, "aZ~ 0", "97 90 126 32 48"},
    {true, 127, "\r\t\x01\x03\x13\x1a", "13 9 1 3 19 26"},
    {true, 127, "\0"sv, "x3"},
    {true, 127, "\x7f\x08", "8 127"},
    {true, 8, "\x08\x7f", "8 127"},
    {true, 0, "\x7f\x08", "8 127"},  // erase disabled: as a terminal sends it
    {true, 127, "\xc3\xa9\xc3\xb1", "130 164"},
    // xterm's default Alt+N and Alt+1 (the letter with bit 7 set) stay the
    // characters typed; nothing guesses an Alt key from them.
    {true, 127, "\xc3\xae\xc2\xb1" "12", "140 241 49 50"},
    {false, 127, "\xee\xb1", "238 177"},
    {true, 127, "\xe2\x95\x94\xe2\x96\x91\xc2\xa0", "201 176 255"},
    {true, 127, "\xe2\x82\xac\xf0\x9f\x98\x80", ""},
    {true, 127, "\xff" "a", "97"},
    {true, 127, "\xa9" "a", "97"},
    {true, 127, "\xc3" "a", "97"},
    {true, 127, "\xe2\x82\xc3\xa9", "130"},
    {true, 127, "\xc0\xaf" "a", "97"},
    // Overlong forms and lone continuation bytes that would spell "E".
    {true, 127, "\xf0\x80\x81\x85" "a", "97"},
    {true, 127, "\xe0\x81\x85" "a", "97"},
    {true, 127, "\xc1\x85" "a", "97"},
    {true, 127, "\x81\x85" "a", "97"},
    {true, 127, "\xbf\x80\x85" "a", "97"},
    {true, 127, "\xed\xa0\x80" "a", "97"},
    {true, 127, "\xf4\x90\x80\x80" "a", "97"},
    {true, 127, "\xc3\033[A", "x72"},
    {false, 127, "\xe9\xc3\xa9\xff\x80", "233 195 169 255 128"},
    {true, 127, "ab\033[Ac\033[B\033OP", "97 98 x72 99 x80 x59"},
    {true, 127, "\033OM\033Op\033Oy\033Ok", "13 48 57 43"},
    // The rest of the keypad in application mode.
    {true, 127, "\033OI\033OX\033Oj\033Ol\033Om\033On\033Oo", "9 61 42 44 45 46 47"},
    {true, 127, "\033Oq\033Or\033Os\033Ot\033Ou\033Ov\033Ow\033Ox", "49 50 51 52 53 54 55 56"},
};

TEST(KeyDecoder, ReadsCharacterKeys)
{
    for (const CharRow& row : kCharacters) {
        SCOPED_TRACE(printable(row.bytes));
        KeyDecoderConfig config = config_for("xterm-256color");
        config.utf8 = row.utf8;
        config.erase_char = static_cast<std::uint8_t>(row.erase);
        KeyDecoder decoder(config);
        decoder.feed(row.bytes, milliseconds(0));
        EXPECT_EQ(describe(keys_at(decoder, 0)), row.expected);
        EXPECT_FALSE(decoder.deadline());
    }
}

struct TerminfoRow {
    const char* term;
    std::vector<std::pair<std::string, std::uint8_t>> keys;
    std::string_view bytes;
    const char* expected;
};

const std::vector<TerminfoRow> kTerminfo{
    {"linux", {}, "\033[25~", "x84"},
    {"linux", {{"\033[25~", 86}}, "\033[25~", "x86"},  // the terminal's own strings win
    {"xterm", {{"\033[Y", 59}}, "\033[Y\033[A", "x59 x72"},
    {"linux", {{"\033\t", 15}}, "\033\t", "x15"},
    {"xterm", {{"\033[1;2A", 73}}, "\033[1;2A", "x73"},
    {"rxvt", {{"\033[11~", 60}}, "\033\033[11~", "x105"},  // ESC prefix: Alt on the terminal's key
    {"xterm", {{"\x7f", 83}, {"", 59}}, "\x7f", "8"},       // one byte would shadow a character
    {"xterm", {{"\033[[[X", 61}}, "\033[[[X", "x61"},  // longer than the built-in sequence
    {"xterm", {{"\033[[[X", 61}}, "\033[[[Y", "89"},   // no match: the built-ins read \E[[[
    {"xterm", {{"\033OPx", 62}}, "\033OPx\033OQ", "x62 x60"},
};

// Fed a byte a millisecond, within the escape delay.
TEST(KeyDecoder, TerminalKeyStringsWinOverBuiltIns)
{
    for (const TerminfoRow& row : kTerminfo) {
        SCOPED_TRACE(std::string(row.term) + " " + printable(row.bytes));
        KeyDecoderConfig config = config_for(row.term);
        config.terminal_keys = row.keys;
        KeyDecoder decoder(config);
        std::vector<KeyPress> got;
        for (std::size_t i = 0; i < row.bytes.size(); ++i) {
            decoder.feed(row.bytes.substr(i, 1), milliseconds(i));
            const auto keys = keys_at(decoder, static_cast<int>(i));
            got.insert(got.end(), keys.begin(), keys.end());
        }
        EXPECT_EQ(describe(got), row.expected);
    }
}

// The key strings terminfo has for term, by capability; nothing when
// terminfo does not know term.
std::optional<std::vector<std::pair<std::string, std::string>>> terminfo_strings(const char* term,
                                                                                  const std::vector<TerminfoKey>& caps);

TEST(KeyDecoder, TerminfoCapabilitiesAgreeWithTheBuiltInTables)
{
    int known = 0;
    for (const char* term : {"xterm-256color", "xterm", "tmux-256color", "screen-256color", "linux", "rxvt-unicode",
                             "st-256color"}) {
        SCOPED_TRACE(term);
        const auto& caps = terminfo_key_capabilities(term);
        const auto strings = terminfo_strings(term, caps);
        if (!strings)
            continue;
        ++known;
        EXPECT_GE(strings->size(), 20u);
        for (const auto& [capability, text] : *strings) {
            SCOPED_TRACE(capability);
            const auto cap = std::find_if(caps.begin(), caps.end(),
                                          // clang 14 cannot capture a structured binding; an init-capture can.
                                          [&name = capability](const TerminfoKey& k) { return k.capability == name; });
            ASSERT_NE(cap, caps.end());
            KeyDecoder decoder(config_for(term));
            decoder.feed(text, milliseconds(0));
            EXPECT_EQ(describe(keys_at(decoder, 0)), describe({KeyPress::extended(cap->key_code)}));
        }
    }
    if (known == 0)
        GTEST_SKIP() << "no terminfo entries for these terminals";
}

TEST(KeyDecoder, TerminfoNumbersFunctionKeysPerTerminal)
{
    const auto code_of = [](std::string_view term, std::string_view capability) {
        for (const TerminfoKey& key : terminfo_key_capabilities(term))
            if (key.capability == capability)
                return int{key.key_code};
        return -1;
    };
    EXPECT_EQ(code_of("xterm-256color", "kf13"), 84);
    EXPECT_EQ(code_of("linux", "kf13"), 84);
    EXPECT_EQ(code_of("rxvt-unicode", "kf13"), 86);
    EXPECT_EQ(code_of("rxvt-unicode", "kf22"), 136);
    EXPECT_EQ(code_of("xterm-256color", "kcbt"), 15);
    EXPECT_EQ(code_of("linux", "kcbt"), -1);
    EXPECT_EQ(&terminfo_key_capabilities("xterm"), &terminfo_key_capabilities());
}

}  // namespace
}  // namespace qv

// terminfo's headers define macros with common names; keep them down here.
#include <term.h>
#include <unistd.h>

namespace qv {
namespace {

std::optional<std::vector<std::pair<std::string, std::string>>> terminfo_strings(const char* term,
                                                                                  const std::vector<TerminfoKey>& caps)
{
    int error = 0;
    if (setupterm(term, STDERR_FILENO, &error) != 0)
        return std::nullopt;
    std::vector<std::pair<std::string, std::string>> strings;
    for (const TerminfoKey& key : caps) {
        const char* text = tigetstr(key.capability);
        if (text != nullptr && text != reinterpret_cast<char*>(-1) && *text != '\0')
            strings.emplace_back(key.capability, text);
    }
    del_curterm(cur_term);
    return strings;
}

}  // namespace
}  // namespace qv
