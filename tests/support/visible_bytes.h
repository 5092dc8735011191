// Bytes in a readable form for failure messages: printable ASCII as it is,
// every other byte as <n>. Header-only and free of GoogleTest, so that the
// fuzz targets print with it too.
#pragma once

#include <string>
#include <string_view>

namespace qv::test {

inline std::string visible(std::string_view bytes)
{
    std::string text;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 32 && b < 127)
            text += c;
        else
            text += "<" + std::to_string(b) + ">";
    }
    return text;
}

}  // namespace qv::test
