// Code page 437: each byte's glyph as a Unicode character, and back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace qv {

// The Unicode character with the glyph of the byte (0 shows as a space).
char32_t cp437_to_unicode(std::uint8_t code);
// The byte whose glyph is the character, if code page 437 has one.
std::optional<std::uint8_t> unicode_to_cp437(char32_t character);

void append_utf8(std::string& out, char32_t character);

}  // namespace qv
