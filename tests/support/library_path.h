// Where the dynamic loader finds a shared library on this machine: what a
// test hides to run the program as if the library were not installed.
#pragma once

#include <optional>
#include <string>

namespace qv::test {

// The file the loader's cache names for that soname; nothing where the
// library is not installed.
std::optional<std::string> library_path(const std::string& soname);

}  // namespace qv::test
