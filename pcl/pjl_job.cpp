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

std::vector<std::string> status_questions()
{
    std::vector<std::string> questions{std::string(kInfoId), std::string(kInfoStatus), std::string(kInfoPageCount)};
    for (const std::string_view variable : kSettableDefaults)
        questions.push_back(dinquire_command(variable));
    return questions;
}

std::string status_query_job(std::string_view token)
{
    std::string job(kUniversalExit);
    add_line(job, "@PJL");
    add_line(job, echo_command(token));
    for (const std::string& question : status_questions())
        add_line(job, question);
    job += kUniversalExit;
    return job;
}

std::vector<std::string> defaults_questions(std::span<const PjlSetting> settings)
{
    std::vector<std::string> questions;
    for (const PjlSetting& setting : settings)
        questions.push_back(dinquire_command(setting.variable));
    return questions;
}

std::string defaults_job(std::span<const PjlSetting> settings, std::string_view token)
{
    std::string job(kUniversalExit);
    add_line(job, "@PJL");
    for (const PjlSetting& setting : settings)
        add_line(job, "@PJL DEFAULT " + setting.variable + "=" + setting.value);
    add_line(job, echo_command(token));
    for (const std::string& question : defaults_questions(settings))
        add_line(job, question);
    job += kUniversalExit;
    return job;
}

}  // namespace qv
