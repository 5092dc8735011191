#include "support/expected_commands.h"

#include <algorithm>

#include <gtest/gtest.h>

#include <stdexcept>

namespace qv::test {

const std::vector<KeyCase>& fixed_key_commands()
{
    static const std::vector<KeyCase> cases{
        {"A", "\x1B" "E"},
        {"B", "\x1B" "%0A"},
        {"C", "\x1B" "%0B"},
        {"D", std::string{27, 73, 78}},
        {"E", std::string{27, 38, 108, 48, 79}},
        {"F", "\x1B" "&l1O"},
        {"G", "\x1B" "&l0S"},
        {"M", "\x1B" "&l6D"},
        {"N", "\x1B" "&l8D"},
        {"O", "\x1B" "&l2A"},
        {"P", "\x1B" "&l3A"},
        {"Q", "\x1B" "&l81A"},
        {"S", "\x1B" "(10U" "\x1B" "(s0p12.00h10.0v0s0b3T"},
        {"T", "\x1B" "(10U" "\x1B" "(s0p12.00h10.0v0s3b3T"},
        {"U", "\x1B" "(10U" "\x1B" "(s0p12.00h10.0v1s0b3T"},
        {"V", "\x1B" "(10U" "\x1B" "(s0p10.00h12.0v0s0b3T"},
        {"W", "\x1B" "(10U" "\x1B" "(s0p10.00h12.0v0s3b3T"},
        {"X", "\x1B" "(10U" "\x1B" "(s0p10.00h12.0v1s0b3T"},
        {"Y", "\x1B" "(10U" "\x1B" "(s0p16.67h8.5v0s0b0T"},
        // Letters in either case.
        {"a", "\x1B" "E"},
        {"e", "\x1B" "&l0O"},
        {"y", "\x1B" "(10U" "\x1B" "(s0p16.67h8.5v0s0b0T"},
    };
    return cases;
}

namespace {

// Each numeric key with every kind of answer: positive, 0, negative,
// fractional (halves to even) and refused then accepted.
std::vector<KeyCase> numeric_key_commands()
{
    struct Command {
        std::string key;
        std::string prefix;
        std::string suffix;
    };
    const Command commands[] = {
        {"I", "\x1B&a", "L"}, {"J", "\x1B&a", "M"}, {"K", "\x1B&l", "E"}, {"L", "\x1B&l", "P"}, {"R", "\x1B&l", "X"},
    };
    struct Answer {
        std::string typed;
        std::string number;  // empty: nothing is sent
    };
    const Answer answers[] = {
        {"10\r", "10"}, {"0\r", ""}, {"-3\r", ""}, {"12.5\r", "12"}, {"13.5\r", "14"}, {"abc\r7\r", "7"},
    };
    std::vector<KeyCase> cases;
    for (const Command& command : commands)
        for (const Answer& answer : answers)
            cases.push_back({command.key + answer.typed,
                             answer.number.empty() ? "" : command.prefix + answer.number + command.suffix});
    return cases;
}

}  // namespace

const std::vector<KeyCase>& answered_key_commands()
{
    static const std::vector<KeyCase> cases = [] {
        const std::string esc = "\x1B";
        const std::string typeface = "\x1B" "(8U" "\x1B" "(s1p";
        std::vector<KeyCase> all = numeric_key_commands();
        const std::vector<KeyCase> more{
            {"Hl", "\x1B" "&l1S"},
            {"Hs", "\x1B" "&l2S"},
            {"HS", "\x1B" "&l2S"},
            // Esc answers the duplex question with neither edge; it does not end the program.
            {"H" + esc + "E", "\x1B" "&l0O"},
            // F1 (";") as the answer: nothing sent, no page eject.
            {"H;E", "\x1B" "&l0O"},
            {"J80\r", "\x1B" "&a80M"},
            {"K3\r", "\x1B" "&l3E"},
            {"L66\r", "\x1B" "&l66P"},
            {"R32767\r", "\x1B" "&l32767X"},
            {"l12.5\r", "\x1B" "&l12P"},
            {"r13.5\r", "\x1B" "&l14X"},
            // Refused answers are asked again; only the accepted one is sent.
            {"K99999\r12.5%\r2\r", "\x1B" "&l2E"},
            {"112\r", typeface + "12v0s0b4101T" "\x1B" "&l9C"},
            {"210\r", typeface + "10v0s3b4101T" "\x1B" "&l7C"},
            {"310.5\r", typeface + "10.5v1s0b4101T" "\x1B" "&l7C"},
            {"411.5\r", typeface + "11.5v1s3b4101T" "\x1B" "&l9C"},
            {"524\r", typeface + "24v0s0b4148T" "\x1B" "&l17C"},
            {"60.25\r", typeface + ".25v0s3b4148T" "\x1B" "&l1C"},
            {"7.6\r", typeface + ".6v1s0b4148T" "\x1B" "&l1C"},
            {"8999.75\r", typeface + "999.75v1s3b4148T" "\x1B" "&l667C"},
            {"149151.49609375\r", typeface + "49151.5v0s0b4101T" "\x1B" "&l32767C"},
        };
        all.insert(all.end(), more.begin(), more.end());
        return all;
    }();
    return cases;
}

std::vector<KeyCase> ending_with(const std::vector<KeyCase>& cases, const std::string& line_end)
{
    std::vector<KeyCase> ended;
    for (const KeyCase& c : cases)
        ended.push_back({c.keys, c.printed.empty() ? "" : c.printed + line_end});
    return ended;
}

std::string fixed_command(const std::string& key, const std::string& line_end)
{
    for (const KeyCase& c : fixed_key_commands())
        if (c.keys == key)
            return c.printed + line_end;
    throw std::invalid_argument("no fixed command for " + visible(key));
}

std::string test_print(const std::string& line_end)
{
    return "Please support the Shareware concept!" + line_end + "\f" + line_end;
}

void expect_fatal_report(const ProcessResult& result, int status, const std::string& message,
                         const std::string& address)
{
    EXPECT_FALSE(result.timed_out) << message;
    EXPECT_EQ(result.exit_status, status) << message << "\n" << visible(result.standard_output);
    const std::string report = "\r\n" + message + " in module QUORVANT at address " + address + "\r\n";
    EXPECT_NE(result.standard_output.find(report), std::string::npos)
        << visible(report) << " not in\n" << visible(result.standard_output);
}

std::string expect_status_failure(const ProcessResult& result, int status, const std::string& message,
                                  const std::string& address)
{
    EXPECT_FALSE(result.timed_out) << message;
    EXPECT_EQ(result.exit_status, status) << message << "\n" << visible(result.standard_error);
    EXPECT_EQ(visible(result.standard_output), "") << message;
    const std::string report = message + " in module QUORVANT at address " + address + "\n";
    EXPECT_TRUE(result.standard_error.starts_with(report))
        << visible(report) << " not first in\n" << visible(result.standard_error);
    return result.standard_error.starts_with(report) ? result.standard_error.substr(report.size()) : std::string();
}

void expect_failure_report(const ProcessResult& result, const std::vector<std::string>& arguments, int status,
                           const std::string& message)
{
    if (std::find(arguments.begin(), arguments.end(), "--status") != arguments.end())
        expect_status_failure(result, status, message);
    else
        expect_fatal_report(result, status, message);
}

}  // namespace qv::test
