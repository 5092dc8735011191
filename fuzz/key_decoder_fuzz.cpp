// The key decoder fed any bytes with any gaps between them, as a terminal
// (or whatever stands on the other end of it) may send. Every result must
// be a character key or an accepted extended key; nothing is held for ever;
// no key comes without a byte; and without ESC or UTF-8 in the stream every
// byte is its own key.
//
// Input: one configuration byte, an optional list of terminal key strings,
// then records of [gap][length][bytes]: the gap's low 7 bits are the
// milliseconds before the bytes arrive, its high bit whether the reader
// woke at the decoder's deadline meanwhile, as a reader waiting on it does.
// A record of no bytes asks for the cursor shape instead: its answer is
// awaited for 8 ms times the gap's low 7 bits, and any shape taken from
// the bytes must be one a cursor has.

#include <algorithm>
#include <array>
#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "screen/key_decoder.h"

namespace {

using qv::DecoderTime;
using qv::KeyDecoder;
using qv::KeyDecoderConfig;
using qv::KeyPress;
using qv::fuzz::require;
using qv::fuzz::visible;

// The extended keys the key model accepts, by key code.
const std::bitset<256>& accepted_key_codes()
{
    static const std::bitset<256> codes = [] {
        std::bitset<256> set;
        const auto add = [&](int first, int last) {
            for (int code = first; code <= last; ++code)
                set.set(static_cast<std::size_t>(code));
        };
        add(3, 3);      // Ctrl+2
        add(15, 15);    // Shift+Tab
        add(16, 25);    // Alt+Q to Alt+P
        add(30, 38);    // Alt+A to Alt+L
        add(44, 50);    // Alt+Z to Alt+M
        add(59, 68);    // F1 to F10
        add(71, 73);    // Home, Up, PgUp
        add(75, 75);    // Left
        add(77, 77);    // Right
        add(79, 83);    // End, Down, PgDn, Ins, Del
        add(84, 140);   // shifted function keys to Alt+F12
        return set;
    }();
    return codes;
}

// Key strings as terminfo gives them for common terminals; all start with ESC.
struct TerminalKey {
    const char* text;
    std::uint8_t code;
};
constexpr std::array<TerminalKey, 12> kRealisticKeys{{
    {"\033OP", 59}, {"\033[15~", 63}, {"\033[1;2P", 84}, {"\033[1;5P", 94},
    {"\033OH", 71}, {"\033[1~", 71}, {"\033OA", 72}, {"\033[[A", 59},
    {"\033[1;5D", 115}, {"\033[4~", 79}, {"\033[Z", 15}, {"\033[2~", 82},
}};

constexpr std::array<const char*, 4> kTerms{"xterm-256color", "linux", "rxvt-unicode-256color", "st-256color"};
constexpr std::array<int, 4> kEscapeDelays{0, 1, 25, 100};

std::string describe(const KeyPress& key)
{
    return key.is_break() ? std::string("(break)") : visible(key.bytes);
}

void check_key(const KeyPress& key)
{
    if (key.bytes.size() == 1)
        return;  // a character key: any code
    require(key.bytes.size() == 2, "a key is one byte or two", [&] { return describe(key); });
    require(key.bytes[0] == '\0', "an extended key starts with 0", [&] { return describe(key); });
    require(accepted_key_codes().test(static_cast<unsigned char>(key.bytes[1])),
            "an extended key is one the key model accepts", [&] { return describe(key); });
}

// What a byte alone gives when nothing around it starts a sequence.
KeyPress plain_key(unsigned char byte, unsigned char erase)
{
    if (byte == 0)
        return KeyPress::extended(3);
    if (byte == erase)
        return KeyPress::character(8);
    if (byte == 8 || byte == 127)
        return KeyPress::character(127);
    return KeyPress::character(byte);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    qv::fuzz::FuzzInput in(data, size);
    const std::uint8_t setup = in.byte();

    KeyDecoderConfig config;
    config.utf8 = setup & 1;
    config.erase_char = (setup & 2) ? 8 : 127;
    config.term = kTerms[(setup >> 2) & 3];
    config.escape_delay = DecoderTime(kEscapeDelays[(setup >> 4) & 3]);
    const bool realistic_keys = setup & 0x40;
    const bool own_keys = setup & 0x80;
    if (realistic_keys)
        for (const TerminalKey& key : kRealisticKeys)
            config.terminal_keys.emplace_back(key.text, key.code);
    // Strings any terminfo entry might hold, with codes terminfo maps; one
    // without ESC makes plain bytes a key of its own.
    bool own_sequences = false;
    if (own_keys) {
        const auto& capabilities = qv::terminfo_key_capabilities(config.term);
        const int count = in.byte() % 4;
        for (int i = 0; i < count; ++i) {
            const std::string text(in.bytes(in.byte() % 9));
            own_sequences = own_sequences || text.size() >= 2;
            config.terminal_keys.emplace_back(text, capabilities[in.byte() % capabilities.size()].key_code);
        }
    }
    const unsigned char erase = config.erase_char;

    KeyDecoder decoder(config);
    DecoderTime now{1000};
    std::string fed;
    std::vector<KeyPress> keys;
    const auto take_ready = [&] {
        if (const auto shape = decoder.take_cursor_shape())
            require(*shape >= 0 && *shape <= 6, "a shape is a DECSCUSR number", [&] { return visible(fed); });
        while (auto key = decoder.next(now)) {
            check_key(*key);
            keys.push_back(std::move(*key));
            require(keys.size() <= fed.size(), "no key without a byte", [&] { return visible(fed); });
        }
    };

    while (!in.empty()) {
        const std::uint8_t gap = in.byte();
        const std::string_view bytes = in.bytes(in.byte());
        const DecoderTime arrival = now + DecoderTime(gap & 0x7F);
        if (gap & 0x80) {
            if (const auto due = decoder.deadline(); due && *due <= arrival) {
                now = std::max(now, *due);
                take_ready();
            }
        }
        now = arrival;
        if (bytes.empty())
            decoder.await_cursor_shape(now + DecoderTime(8 * (gap & 0x7F)));
        decoder.feed(bytes, now);
        fed += bytes;
        take_ready();
    }

    // Long after the last byte everything held has been resolved.
    now += DecoderTime(3'600'000);
    take_ready();
    require(!decoder.deadline(), "nothing is held once its delay has run out", [&] { return visible(fed); });

    bool plain = !own_sequences;
    for (const char c : fed) {
        const auto b = static_cast<unsigned char>(c);
        plain = plain && b != 0x1B && !(config.utf8 && b >= 0x80);
    }
    if (plain) {
        require(keys.size() == fed.size(), "without ESC or UTF-8 every byte is one key", [&] { return visible(fed); });
        for (std::size_t i = 0; i < keys.size(); ++i)
            require(keys[i] == plain_key(static_cast<unsigned char>(fed[i]), erase),
                    "a byte alone is its own key", [&] { return visible(fed) + " at " + std::to_string(i); });
    }
    return 0;
}
