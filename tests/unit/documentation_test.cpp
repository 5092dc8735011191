// --help, the manual page and the README say the same: every option, every
// variable and every exit status that --help lists (the program's own
// table) is in the other two, and the manual page lists none that --help
// does not, so that the three cannot drift apart.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>

#include "main/usage.h"

#ifndef QUORVANTELLE_SOURCE_DIR
#error "QUORVANTELLE_SOURCE_DIR is set by the build"
#endif

namespace qv {
namespace {

std::string source_file(const std::string& name)
{
    std::ifstream file(std::string(QUORVANTELLE_SOURCE_DIR) + "/" + name);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The text from a line starting with `start` to the next line starting with
// `end` (or to the end).
std::string section(const std::string& text, const std::string& start, const std::string& end)
{
    const auto from = text.find("\n" + start);
    if (from == std::string::npos)
        return {};
    const auto to = text.find("\n" + end, from + 1);
    return text.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

std::set<std::string> matches(const std::string& text, const std::regex& pattern, int group = 1)
{
    std::set<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it)
        found.insert((*it)[group].str());
    return found;
}

class Documentation : public ::testing::Test {
protected:
    const std::string help_ = usage_text();
    const std::string manual_ = source_file("quorvantelle.1");
    const std::string readme_ = source_file("README.md");
};

TEST_F(Documentation, EveryVariableOfHelpIsInTheManualPageAndTheReadme)
{
    const std::regex name(R"(\b((?:QUORVANTELLE|CUPS)_[A-Z0-9_]+|ESCDELAY)\b)");
    const auto in_help = matches(section(help_, "Environment:", "Example"), name);
    ASSERT_GE(in_help.size(), 6u);
    const std::string manual_environment = section(manual_, ".SH ENVIRONMENT", ".SH ");
    const auto in_manual = matches(manual_environment, name);
    for (const std::string& variable : in_help) {
        EXPECT_TRUE(in_manual.contains(variable)) << variable << " is not in the manual page's ENVIRONMENT";
        EXPECT_NE(readme_.find(variable), std::string::npos) << variable << " is not in the README";
    }
    // The manual page's own entries of the program's variables (TERM and
    // the locale's are terminfo's and the C library's, and only there).
    for (const std::string& entry : matches(manual_environment, std::regex(R"(\n\.TP\n\.BR? (\S+))")))
        if (std::regex_match(entry, name)) {
            EXPECT_TRUE(in_help.contains(entry)) << entry << " is in the manual page, not in --help";
        }
}

TEST_F(Documentation, EveryExitStatusOfHelpIsInTheManualPageAndTheReadme)
{
    const auto in_help = matches(section(help_, "Exit status:", "\n"), std::regex(R"(\n  ([0-9]+) )"));
    ASSERT_GE(in_help.size(), 12u);
    const auto in_manual = matches(section(manual_, ".SH \"EXIT STATUS\"", ".SH "), std::regex(R"(\n\.B ([0-9]+)\n)"));
    const auto in_readme = matches(section(readme_, "## Exit statuses", "## "), std::regex(R"(\n\| ([0-9]+) \|)"));
    EXPECT_EQ(in_manual, in_help) << "the manual page's EXIT STATUS";
    EXPECT_EQ(in_readme, in_help) << "the README's exit statuses";
    for (const auto* text : {&help_, &manual_, &readme_})
        EXPECT_NE(text->find("128"), std::string::npos) << "the statuses of an ending signal";
}

TEST_F(Documentation, EveryWholeArgumentOfHelpIsInTheManualPageAndTheReadme)
{
    const auto in_help = matches(help_, std::regex(R"(\n  (--[a-z]+) )"));
    ASSERT_GE(in_help.size(), 3u);
    const std::string synopsis = section(manual_, ".SH SYNOPSIS", ".SH ");
    const std::string options = section(manual_, ".SH OPTIONS", ".SH ");
    for (const std::string& argument : in_help) {
        const std::string in_roff = std::regex_replace(argument, std::regex("-"), "\\-");
        EXPECT_NE(synopsis.find(in_roff), std::string::npos) << argument << " is not in the SYNOPSIS";
        EXPECT_NE(options.find(".B " + in_roff + "\n"), std::string::npos) << argument << " is not in OPTIONS";
        EXPECT_NE(readme_.find("`" + argument), std::string::npos) << argument << " is not in the README";
    }
    const auto in_synopsis = matches(synopsis, std::regex(R"(\\-\\-([a-z]+))"));
    for (const std::string& argument : in_synopsis)
        EXPECT_TRUE(in_help.contains("--" + argument)) << "--" << argument << " is in the SYNOPSIS, not in --help";
}

}  // namespace
}  // namespace qv
