// --help, the manual page and the README say the same: every option, every
// variable and every exit status that --help lists (the program's own
// table) is in the other two, and the manual page lists none that --help
// does not, so that the three cannot drift apart.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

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

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

bool is_digits(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The program's own variables, as every text names them.
bool is_variable(std::string_view word)
{
    return word.starts_with("QUORVANTELLE_") || word.starts_with("CUPS_") || word == "ESCDELAY";
}

std::set<std::string> variables_in(const std::string& text)
{
    std::set<std::string> found;
    std::string word;
    for (const char c : text + " ") {
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_') {
            word += c;
            continue;
        }
        if (is_variable(word))
            found.insert(word);
        word.clear();
    }
    return found;
}

// The first word of each line that starts with `prefix`, after it.
std::set<std::string> words_after(const std::string& text, std::string_view prefix)
{
    std::set<std::string> found;
    for (const std::string& line : lines_of(text))
        if (line.starts_with(prefix)) {
            const std::string rest = line.substr(prefix.size());
            found.insert(rest.substr(0, rest.find(' ')));
        }
    return found;
}

std::set<std::string> numbers_only(const std::set<std::string>& words)
{
    std::set<std::string> numbers;
    for (const std::string& word : words)
        if (is_digits(word))
            numbers.insert(word);
    return numbers;
}

class Documentation : public ::testing::Test {
protected:
    const std::string help_ = usage_text();
    const std::string manual_ = source_file("quorvantelle.1");
    const std::string readme_ = source_file("README.md");
};

TEST_F(Documentation, EveryVariableOfHelpIsInTheManualPageAndTheReadme)
{
    const auto in_help = variables_in(section(help_, "Environment:", "Example"));
    ASSERT_GE(in_help.size(), 6u);
    const std::string manual_environment = section(manual_, ".SH ENVIRONMENT", ".SH ");
    const auto in_manual = variables_in(manual_environment);
    for (const std::string& variable : in_help) {
        EXPECT_TRUE(in_manual.contains(variable)) << variable << " is not in the manual page's ENVIRONMENT";
        EXPECT_NE(readme_.find(variable), std::string::npos) << variable << " is not in the README";
    }
    // The manual page's own entries of the program's variables (TERM and
    // the locale's are terminfo's and the C library's, and only there).
    const std::string entries = std::string("\n") + manual_environment;
    for (const char* tag : {".B ", ".BR "})
        for (const std::string& entry : words_after(entries, tag))
            if (is_variable(entry)) {
                EXPECT_TRUE(in_help.contains(entry)) << entry << " is in the manual page, not in --help";
            }
}

TEST_F(Documentation, EveryExitStatusOfHelpIsInTheManualPageAndTheReadme)
{
    const auto in_help = numbers_only(words_after(section(help_, "Exit status:", "\n"), "  "));
    ASSERT_GE(in_help.size(), 12u);
    const auto in_manual = numbers_only(words_after(section(manual_, ".SH \"EXIT STATUS\"", ".SH "), ".B "));
    auto in_readme = numbers_only(words_after(section(readme_, "## Exit statuses", "## "), "| "));
    in_readme.erase("128");  // the row "| 128 + n |", checked below
    EXPECT_EQ(in_manual, in_help) << "the manual page's EXIT STATUS";
    EXPECT_EQ(in_readme, in_help) << "the README's exit statuses";
    for (const auto* text : {&help_, &manual_, &readme_})
        EXPECT_NE(text->find("128"), std::string::npos) << "the statuses of an ending signal";
}

TEST_F(Documentation, EveryWholeArgumentOfHelpIsInTheManualPageAndTheReadme)
{
    std::set<std::string> in_help;
    for (const std::string& word : words_after(help_, "  --"))
        in_help.insert("--" + word);
    ASSERT_GE(in_help.size(), 3u);
    const std::string synopsis = section(manual_, ".SH SYNOPSIS", ".SH ");
    const std::string options = section(manual_, ".SH OPTIONS", ".SH ");
    for (const std::string& argument : in_help) {
        const std::string in_roff = "\\-\\-" + argument.substr(2);
        EXPECT_NE(synopsis.find(in_roff), std::string::npos) << argument << " is not in the SYNOPSIS";
        EXPECT_NE(options.find(".B " + in_roff + "\n"), std::string::npos) << argument << " is not in OPTIONS";
        EXPECT_NE(readme_.find("`" + argument), std::string::npos) << argument << " is not in the README";
    }
    // Every \-\-name of the SYNOPSIS is one of --help's.
    for (auto at = synopsis.find("\\-\\-"); at != std::string::npos; at = synopsis.find("\\-\\-", at + 1)) {
        const auto name_end = synopsis.find_first_not_of("abcdefghijklmnopqrstuvwxyz", at + 4);
        const std::string argument = "--" + synopsis.substr(at + 4, name_end - at - 4);
        EXPECT_TRUE(in_help.contains(argument)) << argument << " is in the SYNOPSIS, not in --help";
    }
}

}  // namespace
}  // namespace qv
