#include "pcl/pjl_job.h"

namespace qv {

namespace {

// PJL lines end with an optional CR and a LF; CR LF suits every printer.
constexpr std::string_view kLineEnd = "\r\n";

void add_line(std::string& job, std::string_view line)
{
    job += line;
    job += kLineEnd;
}

}  // namespace

std::string echo_token(std::uint64_t seconds, std::uint32_t random)
{
    return "QV" + std::to_string(seconds) + "-" + std::to_string(random);
}

std::string echo_command(std::string_view token) { return "@PJL ECHO " + std::string(token); }

std::string dinquire_command(std::string_view variable) { return "@PJL DINQUIRE " + std::string(variable); }

std::string status_query_job(std::string_view token)
{
    std::string job(kUniversalExit);
    add_line(job, "@PJL");
    add_line(job, echo_command(token));
    add_line(job, kInfoId);
    add_line(job, kInfoStatus);
    add_line(job, kInfoPageCount);
    for (const std::string_view variable : kSettableDefaults)
        add_line(job, dinquire_command(variable));
    job += kUniversalExit;
    return job;
}

std::string defaults_job(std::span<const PjlSetting> settings, std::string_view token)
{
    std::string job(kUniversalExit);
    add_line(job, "@PJL");
    for (const PjlSetting& setting : settings)
        add_line(job, "@PJL DEFAULT " + setting.variable + "=" + setting.value);
    add_line(job, echo_command(token));
    for (const PjlSetting& setting : settings)
        add_line(job, dinquire_command(setting.variable));
    job += kUniversalExit;
    return job;
}

}  // namespace qv
