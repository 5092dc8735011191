// What the printer must receive for each key, independent of the port's
// line end, and a readable form of bytes for failure messages.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace qv::test {

// Control bytes as <n>, printable ASCII as it is.
std::string visible(const std::string& bytes);

struct KeyCase {
    std::string keys;
    std::string printed;
};

inline void PrintTo(const KeyCase& c, std::ostream* out) { *out << visible(c.keys); }

// Every key of the fixed command table, with a few lower-case ones, and
// the command it sends before the line end.
const std::vector<KeyCase>& fixed_key_commands();

// Each case's command followed by the line end.
std::vector<KeyCase> ending_with(const std::vector<KeyCase>& cases, const std::string& line_end);

}  // namespace qv::test
