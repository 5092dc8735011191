#include "main/printer_text.h"

#include <optional>

#include "screen/cp437.h"

namespace qv {

namespace {

std::optional<unsigned char> hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return static_cast<unsigned char>(c - '0');
    if (c >= 'A' && c <= 'F')
        return static_cast<unsigned char>(c - 'A' + 10);
    return std::nullopt;
}

// The byte a "\xNN" at the front of the text stands for.
std::optional<unsigned char> escaped_byte(std::string_view text)
{
    if (text.size() < 4 || text[0] != '\\' || text[1] != 'x')
        return std::nullopt;
    const auto high = hex_digit(text[2]);
    const auto low = hex_digit(text[3]);
    if (!high || !low)
        return std::nullopt;
    return static_cast<unsigned char>(*high << 4 | *low);
}

// Below U+00A0 are the controls; a printable ASCII character was never
// escaped in the first place.
constexpr char32_t kFirstPrintableBeyondAscii = 0xA0;

}  // namespace

std::string escaped_printer_text(std::string_view text, std::size_t limit)
{
    constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text.substr(0, limit)) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '\\') {
            out += "\\\\";
        } else if (byte >= 0x20 && byte < 0x7F) {
            out += c;
        } else {
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
        }
    }
    if (text.size() > limit)
        out += "...";
    return out;
}

std::string utf8_shown(std::string_view escaped)
{
    std::string out;
    while (!escaped.empty()) {
        if (escaped.substr(0, 2) == "\\\\") {
            out += escaped.substr(0, 2);
            escaped.remove_prefix(2);
            continue;
        }
        // A run of escaped bytes, decoded a character at a time.
        std::string bytes;
        std::size_t taken = 0;
        while (const auto byte = escaped_byte(escaped.substr(taken))) {
            bytes += static_cast<char>(*byte);
            taken += 4;
        }
        if (bytes.empty()) {
            out += escaped.front();
            escaped.remove_prefix(1);
            continue;
        }
        std::string_view run = bytes;
        std::string_view escapes = escaped.substr(0, taken);
        while (!run.empty()) {
            const Utf8Character decoded = decode_utf8(run);
            const bool shown = decoded.status == Utf8Character::Status::Complete &&
                               decoded.character >= kFirstPrintableBeyondAscii;
            const std::size_t length = decoded.status == Utf8Character::Status::Complete ? decoded.length : 1;
            if (shown)
                out += run.substr(0, length);
            else
                out += escapes.substr(0, 4 * length);
            run.remove_prefix(length);
            escapes.remove_prefix(4 * length);
        }
        escaped.remove_prefix(taken);
    }
    return out;
}

}  // namespace qv
