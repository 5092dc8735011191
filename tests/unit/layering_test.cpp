// The layers of the tree and the one rule for their includes: a file may
// include only the folders its layer lists. A new upward include fails here.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/host_calls.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

struct Layer {
    std::string_view folder;
    std::initializer_list<std::string_view> may_include;
};

// The rule, top to bottom. The host's rooms (the process, the terminal, the
// devices, the network, the printers) implement the interfaces of the
// screen and the ports and are wired in by the program's entry alone.
const Layer kLayers[] = {
    {"main", {"main", "printers", "network", "devices", "terminal", "process", "pcl", "screen", "mib", "port", "base"}},
    {"printers", {"printers", "network", "devices", "process", "mib", "port", "base"}},
    {"network", {"network", "devices", "process", "mib", "port", "base"}},
    {"devices", {"devices", "process", "port", "base"}},
    {"terminal", {"terminal", "process", "screen", "port", "base"}},
    {"process", {"process", "port", "base"}},
    {"pcl", {"pcl", "screen", "base"}},
    {"screen", {"screen", "base"}},
    {"mib", {"mib", "port", "base"}},
    {"port", {"port", "base"}},
    {"base", {"base"}},
};
const std::initializer_list<std::string_view> kHostRooms = {"printers", "network", "devices", "terminal", "process"};
// The files of main that wire the host in.
const std::initializer_list<std::string_view> kWiringFiles = {"main/main.cpp"};

const Layer* layer_named(std::string_view folder)
{
    for (const Layer& layer : kLayers)
        if (layer.folder == folder)
            return &layer;
    return nullptr;
}

bool contains(std::initializer_list<std::string_view> names, std::string_view name)
{
    for (std::string_view candidate : names)
        if (candidate == name)
            return true;
    return false;
}

std::string folder_of(std::string_view path)
{
    const auto slash = path.find('/');
    return std::string(slash == std::string_view::npos ? std::string_view{} : path.substr(0, slash));
}

struct Include {
    std::string path;
    bool quoted;  // "path" rather than <path>
};

// The file an #include line names; nothing for any other line.
std::optional<Include> include_in(std::string_view line)
{
    const auto skip_blanks = [&line] {
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
    };
    skip_blanks();
    if (!line.starts_with('#'))
        return std::nullopt;
    line.remove_prefix(1);
    skip_blanks();
    if (!line.starts_with("include"))
        return std::nullopt;
    line.remove_prefix(std::string_view("include").size());
    skip_blanks();
    if (line.empty() || (line.front() != '"' && line.front() != '<'))
        return std::nullopt;
    const bool quoted = line.front() == '"';
    const auto end = line.find(quoted ? '"' : '>', 1);
    if (end == std::string_view::npos || end == 1)
        return std::nullopt;
    return Include{std::string(line.substr(1, end - 1)), quoted};
}

// The includes of one source file, in order.
std::vector<Include> includes_of(const fs::path& file)
{
    std::vector<Include> found;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line))
        if (std::optional<Include> include = include_in(line))
            found.push_back(std::move(*include));
    return found;
}

bool is_source(const fs::directory_entry& entry)
{
    const std::string extension = entry.path().extension().string();
    return entry.is_regular_file() && (extension == ".h" || extension == ".cpp");
}

// Every include that breaks the rule, as "file -> included", for the
// sources under root. A quoted include must name a layer's folder; an
// angle-bracket one counts only when it does.
std::vector<std::string> edges_against_the_rule(const fs::path& root)
{
    std::vector<std::string> broken;
    for (const Layer& layer : kLayers) {
        const fs::path folder = root / layer.folder;
        if (!fs::is_directory(folder))
            continue;
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            if (!is_source(entry))
                continue;
            const std::string file = entry.path().lexically_relative(root).generic_string();
            for (const Include& include : includes_of(entry.path())) {
                const std::string target = folder_of(include.path);
                if (!include.quoted && layer_named(target) == nullptr)
                    continue;
                const bool allowed = contains(layer.may_include, target) &&
                                     (layer.folder != "main" || !contains(kHostRooms, target) ||
                                      contains(kWiringFiles, file));
                if (!allowed)
                    broken.push_back(file + " -> " + include.path);
            }
        }
    }
    return broken;
}

// A fuzz target links the product's logic without GoogleTest or the
// program's top: what it takes from the tests' support must not reach into
// main/ (a target that needs main/ includes it itself, in plain sight).
std::vector<std::string> fuzz_support_reaching_main(const fs::path& root)
{
    std::vector<std::string> broken;
    if (!fs::is_directory(root / "fuzz"))
        return broken;
    for (const auto& entry : fs::directory_iterator(root / "fuzz")) {
        if (!is_source(entry))
            continue;
        const std::string file = entry.path().lexically_relative(root).generic_string();
        for (const Include& include : includes_of(entry.path())) {
            if (!include.quoted || folder_of(include.path) != "support")
                continue;
            for (const Include& inner : includes_of(root / "tests" / include.path))
                if (folder_of(inner.path) == "main")
                    broken.push_back(file + " -> " + include.path + " -> " + inner.path);
        }
    }
    return broken;
}

std::string listed(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += "\n  " + line;
    return text;
}

TEST(Layering, EveryIncludeOfTheTreeFollowsTheRule)
{
    const fs::path root = QUORVANTELLE_SOURCE_DIR;
    for (const Layer& layer : kLayers)
        ASSERT_TRUE(fs::is_directory(root / layer.folder)) << layer.folder;
    const std::vector<std::string> broken = edges_against_the_rule(root);
    EXPECT_TRUE(broken.empty()) << "includes against the layering rule:" << listed(broken);
    const std::vector<std::string> fuzz = fuzz_support_reaching_main(root);
    EXPECT_TRUE(fuzz.empty()) << "fuzz targets reaching main/ through the tests' support:" << listed(fuzz);
}

void write_source(const fs::path& root, const std::string& file, const std::string& text)
{
    fs::create_directories((root / file).parent_path());
    std::ofstream(root / file) << text;
}

TEST(Layering, UpwardAndSidewaysIncludesAreFound)
{
    const test::TempDirectory scratch("layering");
    const fs::path root = scratch.path();
    write_source(root, "main/main.cpp", "#include \"terminal/host_console.h\"\n#include \"pcl/x.h\"\n");
    write_source(root, "main/menu_loop.cpp", "#include \"printers/host_ports.h\"\n#include \"screen/console.h\"\n");
    write_source(root, "terminal/host_console.cpp", "#include \"terminal/a.h\"\n#include \"screen/b.h\"\n#include \"pcl/c.h\"\n");
    write_source(root, "terminal/keys.cpp", "#include \"process/clock.h\"\n#include \"devices/serial_device.h\"\n");
    write_source(root, "process/signals.cpp", "#include \"port/wait_clock.h\"\n#include \"terminal/session.h\"\n");
    write_source(root, "devices/serial.cpp", "#include \"process/clock.h\"\n#include \"network/limits.h\"\n");
    write_source(root, "network/socket.cpp", "#include \"devices/answer_reading.h\"\n#include \"printers/host_ports.h\"\n");
    write_source(root, "printers/ports.cpp", "#include \"network/socket.h\"\n#include \"main/menu_loop.h\"\n");
    write_source(root, "pcl/numeric.cpp", "#include <string>\n#include \"screen/prompt.h\"\n#  include \"main/options.h\"\n");
    write_source(root, "port/deep/port.h", "#include <sys/ioctl.h>\n#include <screen/console.h>\n#include \"base/error.h\"\n");
    write_source(root, "screen/console.h", "#include \"pcl/number_text.h\"\n#include \"benchmarks/reference.h\"\n");
    write_source(root, "base/error.cpp", "#include \"port/error.h\"\n#include \"plain.h\"\n");
    write_source(root, "base/notes.txt", "#include \"main/menu_loop.h\"\n");

    std::vector<std::string> broken = edges_against_the_rule(root);
    std::sort(broken.begin(), broken.end());
    const std::vector<std::string> expected = {
        "base/error.cpp -> plain.h",
        "base/error.cpp -> port/error.h",
        "devices/serial.cpp -> network/limits.h",
        "main/menu_loop.cpp -> printers/host_ports.h",
        "network/socket.cpp -> printers/host_ports.h",
        "pcl/numeric.cpp -> main/options.h",
        "port/deep/port.h -> screen/console.h",
        "printers/ports.cpp -> main/menu_loop.h",
        "process/signals.cpp -> terminal/session.h",
        "screen/console.h -> benchmarks/reference.h",
        "screen/console.h -> pcl/number_text.h",
        "terminal/host_console.cpp -> pcl/c.h",
        "terminal/keys.cpp -> devices/serial_device.h",
    };
    EXPECT_EQ(broken, expected) << listed(broken);
}

TEST(Layering, FuzzTargetsReachingMainThroughTheTestsSupportAreFound)
{
    const test::TempDirectory scratch("layering");
    const fs::path root = scratch.path();
    write_source(root, "tests/support/keys.h", "#include \"screen/console.h\"\n");
    write_source(root, "tests/support/program.h", "#include \"support/keys.h\"\n#include \"main/menu_loop.h\"\n");
    write_source(root, "fuzz/keys_fuzz.cpp", "#include \"support/keys.h\"\n#include \"main/usage.h\"\n");
    write_source(root, "fuzz/program_fuzz.cpp", "#include <support/program.h>\n#include \"support/program.h\"\n");
    const std::vector<std::string> expected = {"fuzz/program_fuzz.cpp -> support/program.h -> main/menu_loop.h"};
    EXPECT_EQ(fuzz_support_reaching_main(root), expected);
}

}  // namespace
}  // namespace qv
