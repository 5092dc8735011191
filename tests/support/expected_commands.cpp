#include "support/expected_commands.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace qv::test {

std::string visible(const std::string& bytes)
{
    std::string text;
    for (unsigned char c : bytes) {
        if (c >= 32 && c < 127)
            text += static_cast<char>(c);
        else
            text += "<" + std::to_string(c) + ">";
    }
    return text;
}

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

std::vector<KeyCase> ending_with(const std::vector<KeyCase>& cases, const std::string& line_end)
{
    std::vector<KeyCase> ended;
    for (const KeyCase& c : cases)
        ended.push_back({c.keys, c.printed + line_end});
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

}  // namespace qv::test
