#include "port/error_code.h"

#include <array>
#include <utility>

namespace qv {

namespace {

constexpr std::array<std::pair<int, std::string_view>, 10> kMessages{{
    {5, "Illegal function call"},
    {6, "Overflow"},
    {7, "Out of memory"},
    {24, "Device timeout"},
    {25, "Device fault"},
    {27, "Out of paper"},
    {57, "Device I/O error"},
    {62, "Input past end of file"},
    {68, "Device unavailable"},
    {70, "Permission denied"},
}};

}  // namespace

std::string_view error_message(int code)
{
    for (const auto& [number, text] : kMessages)
        if (number == code)
            return text;
    return "Unprintable error";
}

}  // namespace qv
