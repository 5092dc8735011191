#include "screen/cp437.h"

#include <array>

namespace qv {

namespace {

// Glyphs of the bytes 0 to 31 and 128 to 255; 32 to 126 are ASCII and 127
// is the house.
constexpr std::array<char32_t, 32> kLow{
    U' ',     U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',
};

constexpr std::array<char32_t, 128> kHigh{
    // 128
    U'\u00C7', U'\u00FC', U'\u00E9', U'\u00E2', U'\u00E4', U'\u00E0', U'\u00E5', U'\u00E7',
    U'\u00EA', U'\u00EB', U'\u00E8', U'\u00EF', U'\u00EE', U'\u00EC', U'\u00C4', U'\u00C5',
    U'\u00C9', U'\u00E6', U'\u00C6', U'\u00F4', U'\u00F6', U'\u00F2', U'\u00FB', U'\u00F9',
    U'\u00FF', U'\u00D6', U'\u00DC', U'\u00A2', U'\u00A3', U'\u00A5', U'\u20A7', U'\u0192',
    // 160
    U'\u00E1', U'\u00ED', U'\u00F3', U'\u00FA', U'\u00F1', U'\u00D1', U'\u00AA', U'\u00BA',
    U'\u00BF', U'\u2310', U'\u00AC', U'\u00BD', U'\u00BC', U'\u00A1', U'\u00AB', U'\u00BB',
    U'\u2591', U'\u2592', U'\u2593', U'\u2502', U'\u2524', U'\u2561', U'\u2562', U'\u2556',
    U'\u2555', U'\u2563', U'\u2551', U'\u2557', U'\u255D', U'\u255C', U'\u255B', U'\u2510',
    // 192
    U'\u2514', U'\u2534', U'\u252C', U'\u251C', U'\u2500', U'\u253C', U'\u255E', U'\u255F',
    U'\u255A', U'\u2554', U'\u2569', U'\u2566', U'\u2560', U'\u2550', U'\u256C', U'\u2567',
    U'\u2568', U'\u2564', U'\u2565', U'\u2559', U'\u2558', U'\u2552', U'\u2553', U'\u256B',
    U'\u256A', U'\u2518', U'\u250C', U'\u2588', U'\u2584', U'\u258C', U'\u2590', U'\u2580',
    // 224
    U'\u03B1', U'\u00DF', U'\u0393', U'\u03C0', U'\u03A3', U'\u03C3', U'\u00B5', U'\u03C4',
    U'\u03A6', U'\u0398', U'\u03A9', U'\u03B4', U'\u221E', U'\u03C6', U'\u03B5', U'\u2229',
    U'\u2261', U'\u00B1', U'\u2265', U'\u2264', U'\u2320', U'\u2321', U'\u00F7', U'\u2248',
    U'\u00B0', U'\u2219', U'\u00B7', U'\u221A', U'\u207F', U'\u00B2', U'\u25A0', U'\u00A0',
};

// Characters that look the same as a code page 437 glyph but are other
// code points: typed, they give that byte.
struct Alias {
    char32_t character;
    std::uint8_t code;
};
constexpr std::array<Alias, 4> kAliases{{
    {U'\u03B2', 225},  // Greek beta for sharp s
    {U'\u03BC', 230},  // Greek mu for micro sign
    {U'\u2205', 237},  // empty set for phi
    {U'\u2208', 238},  // element of for epsilon
}};

}  // namespace

char32_t cp437_to_unicode(std::uint8_t code)
{
    if (code < 32)
        return kLow[code];
    if (code < 127)
        return code;
    if (code == 127)
        return U'\u2302';
    return kHigh[code - 128];
}

std::optional<std::uint8_t> unicode_to_cp437(char32_t character)
{
    if (character >= 32 && character < 127)
        return static_cast<std::uint8_t>(character);
    for (int code = 1; code < 256; ++code)
        if ((code < 32 || code > 126) && cp437_to_unicode(static_cast<std::uint8_t>(code)) == character)
            return static_cast<std::uint8_t>(code);
    for (const Alias& alias : kAliases)
        if (alias.character == character)
            return alias.code;
    return std::nullopt;
}

Utf8Character decode_utf8(std::string_view bytes)
{
    using Status = Utf8Character::Status;
    if (bytes.empty())
        return {Status::Incomplete, 0};
    const auto lead = static_cast<unsigned char>(bytes[0]);
    if (lead < 0x80)
        return {Status::Complete, 1, lead};
    std::size_t length = 0;
    char32_t character = 0;
    unsigned char low = 0x80, high = 0xBF;  // allowed second byte: no overlong forms, no surrogates
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        character = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        character = lead & 0x0F;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        character = lead & 0x07;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return {Status::Invalid, 1};
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (i == bytes.size())
            return {Status::Incomplete, i};
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b < low || b > high)
            return {Status::Invalid, i};
        low = 0x80;
        high = 0xBF;
        character = (character << 6) | (b & 0x3F);
    }
    return {Status::Complete, length, character};
}

void append_utf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace qv
