// Asking for one number: the prompt text, a typed answer, and the question
// asked again until the answer is exactly one acceptable number.
#pragma once

#include <cstdint>
#include <string_view>

#include "screen/console.h"

namespace qv {

std::int16_t prompt_integer(Console& console, std::string_view prompt_text);
float prompt_real(Console& console, std::string_view prompt_text);

}  // namespace qv
