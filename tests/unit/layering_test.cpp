// The layers of the tree and the one rule for their includes: a file may
// include only the folders its layer lists. A new upward include fails here.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <regex>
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

// The rule, top to bottom. The host layer implements the interfaces of the
// screen and the ports and is wired in by the program's entry alone.
const Layer kLayers[] = {
    {"main", {"main", "host", "pcl", "screen", "port", "base"}},
    {"host", {"host", "screen", "port", "base"}},
    {"pcl", {"pcl", "screen", "base"}},
    {"screen", {"screen", "base"}},
    {"port", {"port", "base"}},
    {"base", {"base"}},
};
constexpr std::string_view kHostFolder = "host";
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

// Every include that breaks the rule, as "file -> included", for the
// sources under root. A quoted include must name a layer's folder; an
// angle-bracket one counts only when it does.
std::vector<std::string> edges_against_the_rule(const fs::path& root)
{
    static const std::regex include_line(R"(^\s*#\s*include\s*(["<])([^">]+)[">])");
    std::vector<std::string> broken;
    for (const Layer& layer : kLayers) {
        const fs::path folder = root / layer.folder;
        if (!fs::is_directory(folder))
            continue;
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            const std::string extension = entry.path().extension().string();
            if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp"))
                continue;
            const std::string file = entry.path().lexically_relative(root).generic_string();
            std::ifstream in(entry.path());
            std::string line;
            std::smatch match;
            while (std::getline(in, line)) {
                if (!std::regex_search(line, match, include_line))
                    continue;
                const std::string included = match[2];
                const std::string target = folder_of(included);
                const bool quoted = match[1] == "\"";
                if (!quoted && layer_named(target) == nullptr)
                    continue;
                const bool allowed = contains(layer.may_include, target) &&
                                     (target != kHostFolder || layer.folder == kHostFolder ||
                                      contains(kWiringFiles, file));
                if (!allowed)
                    broken.push_back(file + " -> " + included);
            }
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
    write_source(root, "main/main.cpp", "#include \"host/host_console.h\"\n#include \"pcl/x.h\"\n");
    write_source(root, "main/menu_loop.cpp", "#include \"host/host_ports.h\"\n#include \"screen/console.h\"\n");
    write_source(root, "host/host_console.cpp", "#include \"host/a.h\"\n#include \"screen/b.h\"\n#include \"pcl/c.h\"\n");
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
        "host/host_console.cpp -> pcl/c.h",
        "main/menu_loop.cpp -> host/host_ports.h",
        "pcl/numeric.cpp -> main/options.h",
        "port/deep/port.h -> screen/console.h",
        "screen/console.h -> benchmarks/reference.h",
        "screen/console.h -> pcl/number_text.h",
    };
    EXPECT_EQ(broken, expected) << listed(broken);
}

}  // namespace
}  // namespace qv
