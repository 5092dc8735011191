#include "support/menu_rows.h"

namespace qv::test {

const std::vector<std::string>& expected_menu_rows()
{
    static const std::vector<std::string> rows{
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
    return rows;
}

std::string trimmed(const std::string& line)
{
    const auto end = line.find_last_not_of(' ');
    return end == std::string::npos ? std::string{} : line.substr(0, end + 1);
}

bool shows_menu(const std::vector<std::string>& lines, std::size_t first)
{
    const auto& rows = expected_menu_rows();
    if (lines.size() < first + rows.size())
        return false;
    for (std::size_t row = 0; row < rows.size(); ++row)
        if (trimmed(lines[first + row]) != rows[row])
            return false;
    return true;
}

}  // namespace qv::test
