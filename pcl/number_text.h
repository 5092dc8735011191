// The decimal text of a number inside a printer command: no spaces, no
// plus sign, at most 7 significant digits, no zero before the point.
#pragma once

#include <cstdint>
#include <string>

namespace qv {

std::string number_text(std::int16_t value);
std::string number_text(float value);

}  // namespace qv
