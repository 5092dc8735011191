// Code page 437: each byte's glyph as a Unicode character, and back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

// The Unicode character with the glyph of the byte (0 shows as a space).
char32_t cp437_to_unicode(std::uint8_t code);
// The byte whose glyph is the character, if code page 437 has one.
std::optional<std::uint8_t> unicode_to_cp437(char32_t character);

void append_utf8(std::string& out, char32_t character);

// The character at the front of UTF-8 bytes. Overlong forms, surrogates and
// values past U+10FFFF are invalid.
struct Utf8Character {
    enum class Status { Complete, Incomplete, Invalid };
    Status status;
    // Complete: the bytes it takes. Invalid: the bytes before the one that
    // broke it (at least 1), which start afresh. Incomplete: all of them.
    std::size_t length;
    char32_t character = 0;
};
Utf8Character decode_utf8(std::string_view bytes);

}  // namespace qv
