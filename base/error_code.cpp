#include "base/error_code.h"

namespace qv {

std::string_view error_message(int code)
{
    for (const auto& [number, text] : kErrorTexts)
        if (static_cast<int>(number) == code)
            return text;
    return "Unprintable error";
}

}  // namespace qv
