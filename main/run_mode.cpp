#include "main/run_mode.h"

#include <string_view>

namespace qv {

RunMode run_mode(int argc, const char* const argv[])
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--status")
            return RunMode::Status;
        if (argument == "--defaults")
            return RunMode::Defaults;
    }
    return RunMode::Menu;
}

}  // namespace qv
