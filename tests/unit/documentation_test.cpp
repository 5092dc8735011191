// --help, the manual page and the README say the same: every option, every
// variable and every exit status that --help lists (the program's own
// table) is in the other two, and the manual page lists none that --help
// does not; every form of destination is in each text's list of them, and
// the limits they give are the program's own, so that the three cannot
// drift apart from each other or from the program.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "devices/printer_device.h"
#include "main/destination_arguments.h"
#include "main/fleet_status.h"
#include "main/usage.h"
#include "network/agent_settings.h"
#include "network/network_limits.h"
#include "network/print_queue_status.h"
#include "pcl/pjl_answers.h"
#include "pcl/printer_defaults.h"
#include "port/answering_port.h"
#include "port/port_map.h"
#include "port/printer_supplies.h"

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

// Runs of blanks and line ends as one space, so that a phrase is found
// wherever the text's lines happen to break.
std::string one_line(const std::string& text)
{
    std::string joined;
    for (const char c : text) {
        const bool blank = c == ' ' || c == '\n' || c == '\t';
        if (!blank)
            joined += c;
        else if (!joined.empty() && joined.back() != ' ')
            joined += ' ';
    }
    return joined;
}

std::string seconds(std::chrono::milliseconds limit) { return std::to_string(limit.count() / 1000); }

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

// Every form of destination the program takes after --status is named
// where each text lists the forms.
TEST_F(Documentation, EveryFormOfDestinationIsInEachTextsList)
{
    const std::string help_entry = section(help_, "  --status DEST...", "  --json");
    const std::string manual_section = section(manual_, ".SH \"MANY PRINTERS\"", ".SH ");
    const std::string readme_section = section(readme_, "### Many printers", "### ");
    ASSERT_FALSE(help_entry.empty());
    ASSERT_FALSE(manual_section.empty());
    ASSERT_FALSE(readme_section.empty());
    for (const char* form :
         {"socket://", "ipp://", "ipps://", "cups:QUEUE", "cups:", "cups:*", "LPT1:", "COM1:", "COM4:"}) {
        ASSERT_TRUE(is_destination(std::string(form) + "x") || is_destination(form)) << form;
        EXPECT_NE(help_entry.find(form), std::string::npos) << form << " is not in --help's --status DEST...";
        EXPECT_NE(manual_section.find(form), std::string::npos) << form << " is not in the manual page's MANY PRINTERS";
        EXPECT_NE(readme_section.find(form), std::string::npos) << form << " is not in the README's Many printers";
    }
}

struct DocumentedLimit {
    std::string phrase;  // as the texts write it, with the program's own number in it
    bool in_help;
    bool in_manual;
    bool in_readme;
};

// The program's own limits, each in the words the texts use for it: a limit
// changed in the code fails here until the texts say the new one.
TEST_F(Documentation, EveryLimitIsTheProgramsOwn)
{
    const NetworkLimits network;
    const std::vector<DocumentedLimit> limits{
        {"at most " + std::to_string(kMostAskedAtOnce) + " at a time", false, true, true},
        {"(up to " + std::to_string(kMaxQueuesListed) + ")", false, true, true},
        {std::to_string(kMaxPjlBytes / 1024) + " KiB, the most that is read", true, true, true},
        {"cut at " + std::to_string(kMaxPjlValue) + " bytes", false, true, true},
        {"after " + std::to_string(kMaxSuppliesShown) + " supplies", false, true, true},
        {"1 to " + std::to_string(kMostDefaultCopies), false, true, true},
        {"port " + std::to_string(kAppSocketPort), true, true, true},
        {"port " + std::to_string(kIppPort), true, true, true},
        {"default " + std::to_string(kSnmpPort), true, false, true},
        {"when unset, " + std::to_string(kSnmpPort), false, true, false},
        {seconds(network.lookup) + " to look up and to connect", true, false, false},
        {seconds(network.transfer) + " for each transfer", true, false, false},
        {seconds(network.lookup) + " seconds to find", false, true, false},
        {seconds(network.connect) + " seconds to connect", false, true, false},
        {seconds(network.transfer) + " seconds for each byte", false, true, false},
        {"by its name | " + seconds(network.lookup) + " seconds", false, false, true},
        {"connecting to it | " + seconds(network.connect) + " seconds", false, false, true},
        {"each answer of the spooler | " + seconds(network.transfer) + " seconds", false, false, true},
        {"within " + seconds(kAnswerLimit) + " seconds", true, false, true},
        {seconds(kAnswerLimit) + " seconds after the last byte", false, true, true},
        {"no byte for " + seconds(kPrinterByteLimit) + " seconds", false, true, true},
    };
    const std::string help = one_line(help_);
    const std::string manual = one_line(manual_);
    const std::string readme = one_line(readme_);
    const auto says = [](const std::string& text, const std::string& phrase) {
        return text.find(phrase) != std::string::npos;
    };
    for (const DocumentedLimit& limit : limits) {
        EXPECT_TRUE(!limit.in_help || says(help, limit.phrase)) << "--help lacks \"" << limit.phrase << '"';
        EXPECT_TRUE(!limit.in_manual || says(manual, limit.phrase))
            << "the manual page lacks \"" << limit.phrase << '"';
        EXPECT_TRUE(!limit.in_readme || says(readme, limit.phrase)) << "the README lacks \"" << limit.phrase << '"';
    }
}

}  // namespace
}  // namespace qv
