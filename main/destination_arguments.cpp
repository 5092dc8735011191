#include "main/destination_arguments.h"

#include "base/ascii_text.h"
#include "base/fatal_error.h"
#include "main/printer_text.h"
#include "main/startup_options.h"
#include "port/port_map.h"

namespace qv {

namespace {

// A destination longer than this is no address or path.
constexpr std::size_t kMaxDestinationShown = 512;

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && equal_ignoring_case(text.substr(0, prefix.size()), prefix);
}

bool is_mode_argument(std::string_view argument) { return argument == "--status" || argument == "--defaults"; }

}  // namespace

bool is_destination(std::string_view argument)
{
    // A device's path has a folder in it: "/M" and "/2" stay options.
    if (argument.starts_with('/') && argument.find('/', 1) != std::string_view::npos)
        return true;
    return asked_over_the_network(argument) || !destination_port(argument).lpt1.has_value();
}

bool is_every_queue(std::string_view destination)
{
    return destination.size() == kEveryQueue.size() && starts_with_ignoring_case(destination, kEveryQueue);
}

std::vector<std::string> with_every_queue(const std::vector<std::string>& destinations,
                                          const std::function<std::vector<std::string>()>& every_queue)
{
    std::vector<std::string> expanded;
    for (const std::string& destination : destinations) {
        if (!is_every_queue(destination)) {
            expanded.push_back(destination);
            continue;
        }
        const std::vector<std::string> queues = every_queue();
        if (queues.empty())
            port_failed(ErrorCode::DeviceUnavailable);
        for (const std::string& queue : queues)
            expanded.push_back("cups:" + queue);
    }
    return expanded;
}

DestinationRequest destination_request(int argc, const char* const argv[])
{
    DestinationRequest request;
    bool after_mode = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (!after_mode) {
            after_mode = is_mode_argument(argument);
            continue;
        }
        if (argument == "--json")
            request.json = true;
        else if (is_destination(argument))
            request.destinations.emplace_back(argument);
    }
    return request;
}

std::string options_text(int argc, const char* const argv[])
{
    std::vector<const char*> kept{argc > 0 ? argv[0] : ""};
    bool after_mode = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (after_mode && (is_destination(argument) || argument == "--json"))
            continue;
        after_mode = after_mode || is_mode_argument(argument);
        kept.push_back(argv[i]);
    }
    return command_line_text(static_cast<int>(kept.size()), kept.data());
}

bool asked_over_the_network(std::string_view destination)
{
    // Written in one of the network schemes, whether or not the rest parses.
    return network_target(destination).has_value();
}

std::string shown_destination(std::string_view destination)
{
    // scheme://USER:PASSWORD@HOST/...: what is before the last "@" of the
    // address's authority is left out.
    std::string text(destination);
    if (const auto scheme_end = text.find("://"); scheme_end != std::string::npos) {
        const std::size_t authority = scheme_end + 3;
        const std::size_t authority_end = text.find_first_of("/?#", authority);
        const std::size_t at = text.rfind('@', authority_end == std::string::npos ? text.size() : authority_end);
        if (at != std::string::npos && at >= authority)
            text.erase(authority, at + 1 - authority);
    }
    return escaped_printer_text(text, kMaxDestinationShown);
}

}  // namespace qv
