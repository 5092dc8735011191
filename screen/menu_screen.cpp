#include "screen/menu_screen.h"

#include <algorithm>
#include <string_view>

#include "screen/cp437.h"

namespace qv {

namespace {

// As they look on the screen; turned into code page 437 once.
constexpr std::array<std::string_view, 24> kRowGlyphs{
    "╔═════════════════════════Quorvantelle     Version 1.0═════════════════════════╗",
    "║                                             ║                                ║",
    "║ A. Reset Printer     C. Enter HP-GL/2 Mode  ║ COURIER:                       ║",
    "║ B. Enter PCL Mode    D. Initialize HP-GL/2  ║ S. Medium                12cpi ║",
    "║                                             ║ T. Bold                  12cpi ║",
    "║ E. Portrait          F. Landscape           ║ U. Medium Italic         12cpi ║",
    "║                                             ║ V. Medium                10cpi ║",
    "║ G. Simplex           H. Duplex              ║ W. Bold                  10cpi ║",
    "║                                             ║ X. Medium Italic         10cpi ║",
    "║ I. Left Margin       K. Top Margin          ║                                ║",
    "║ J. Right Margin      L. Page Length         ║ LINE PRINTER:                  ║",
    "║                                             ║ Y. Medium             16.67cpi ║",
    "║ M. Six lpi           N. Eight lpi           ║                                ║",
    "║                                             ║ CG TIMES:                      ║",
    "║ O. Letter Size       Q. #10 Envelope        ║ 1. Medium     3. Medium Italic ║",
    "║ P. Legal Size                               ║ 2. Bold       4. Bold Italic   ║",
    "║                                             ║                                ║",
    "║ R. Number of Copies                         ║ UNIVERS:                       ║",
    "║                                             ║ 5. Medium     7. Medium Italic ║",
    "║ F1 = Print Test      ESC = Exit to DOS      ║ 6. Bold       8. Bold Italic   ║",
    "║                                             ║                                ║",
    "╠═══════════════════════════════════╦═════════╩════════════════════════════════╣",
    "║                                   ║ Set-up utility for PCL 5 laser printers  ║",
    "╚═══════════════════════════════════╩══════════════════════════════════════════╝",
};

// UTF-8 text whose every character has a code page 437 glyph, as bytes.
std::string to_cp437(std::string_view utf8)
{
    std::string bytes;
    while (!utf8.empty()) {
        const Utf8Character decoded = decode_utf8(utf8);
        const bool complete = decoded.status == Utf8Character::Status::Complete;
        bytes += static_cast<char>(complete ? unicode_to_cp437(decoded.character).value_or('?') : '?');
        utf8.remove_prefix(std::max<std::size_t>(decoded.length, 1));
    }
    return bytes;
}

}  // namespace

const std::array<std::string, 24>& menu_rows()
{
    static const std::array<std::string, 24> rows = [] {
        std::array<std::string, 24> converted;
        for (std::size_t i = 0; i < kRowGlyphs.size(); ++i)
            converted[i] = to_cp437(kRowGlyphs[i]);
        return converted;
    }();
    return rows;
}

void paint_menu(Console& console, ColourPair colours)
{
    console.select_text_mode();
    console.clear_screen();
    console.set_colour(colours.foreground, colours.background);
    const auto& rows = menu_rows();
    for (std::size_t i = 0; i + 1 < rows.size(); ++i)
        console.write_line(rows[i]);
    console.write_text(rows.back());
}

}  // namespace qv
