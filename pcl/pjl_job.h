// The PJL jobs that ask a printer about itself or set its user defaults.
// Each is sent as it stands, in one opening of the port: the channel adds
// no line end to it.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// Universal Exit Language: ends whatever language the printer is in and
// puts it in PJL; it opens and closes every job of ours.
inline constexpr std::string_view kUniversalExit = "\x1B%-12345X";

// One variable of the printer's user default environment and its value,
// both as PJL spells them ("ORIENTATION", "LANDSCAPE").
struct PjlSetting {
    std::string variable;
    std::string value;
    bool operator==(const PjlSetting&) const = default;
};

// The text that marks our own answers: the time and a random number, so
// that an echo left over from someone else's job cannot pass for ours.
std::string echo_token(std::uint64_t seconds, std::uint32_t random);

// The PJL command lines whose answers a job asks for, in the order the
// printer answers them.
inline constexpr std::string_view kInfoId = "@PJL INFO ID";
inline constexpr std::string_view kInfoStatus = "@PJL INFO STATUS";
inline constexpr std::string_view kInfoPageCount = "@PJL INFO PAGECOUNT";
std::string echo_command(std::string_view token);
std::string dinquire_command(std::string_view variable);

// The user default variables --defaults can set, in the order --status
// asks for them and shows them.
inline constexpr std::array<std::string_view, 5> kSettableDefaults{"ORIENTATION", "PAPER", "COPIES", "DUPLEX",
                                                                   "BINDING"};

// The questions of the status job, each answered in turn after our ECHO:
// INFO ID, INFO STATUS, INFO PAGECOUNT, one DINQUIRE for each of
// kSettableDefaults.
std::vector<std::string> status_questions();
// UEL, @PJL, ECHO with the token, the status questions, UEL.
std::string status_query_job(std::string_view token);

// The questions of a defaults job: one DINQUIRE for each setting.
std::vector<std::string> defaults_questions(std::span<const PjlSetting> settings);
// UEL, @PJL, one DEFAULT line for each setting, ECHO with the token, the
// defaults questions, UEL: the printer stores the values in its
// non-volatile memory and then says what it holds.
std::string defaults_job(std::span<const PjlSetting> settings, std::string_view token);

}  // namespace qv
