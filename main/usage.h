// What the program says about itself when asked with --help or --version.
#pragma once

#include <string>

namespace qv {

enum class InfoRequest { None, Help, Version };

// An argument that is exactly "--help" or "--version", wherever it stands;
// the first of them wins. Nothing else is a request: every other argument,
// "-m2" or "--HELP" as much as "m2", is read for its option characters.
InfoRequest info_request(int argc, const char* const argv[]);

// The keys, the options, the variables and the exit statuses, in short.
std::string usage_text();
// "quorvantelle" and the version, one line.
std::string version_text();

}  // namespace qv
