#include "main/fleet_status.h"

#include <algorithm>
#include <deque>

#include "base/fatal_error.h"
#include "main/destination_arguments.h"
#include "main/fatal_report.h"
#include "main/status_report.h"

namespace qv {

namespace {

// A failure's report line and advice as lines of the block: the line ends
// the terminal's report has (CR LF, a blank line before) are left out.
std::string failure_lines(std::string_view failure)
{
    std::string lines;
    for (std::string_view line : report_lines(failure))
        lines += std::string(line) + "\n";
    return lines;
}

// cups:* as one entry for each queue, from one request.
std::vector<DestinationStatus> every_queue_status(DestinationAsker& asker)
{
    std::vector<DestinationStatus> statuses;
    try {
        for (const QueueStatus& queue : asker.every_queue())
            statuses.push_back({"cups:" + queue.queue, {queue_status_report(queue), "", 0}});
    } catch (const FatalError& error) {
        return {{std::string(kEveryQueue), {"", fatal_report_lines(error), exit_status_for(error)}}};
    }
    return statuses;
}

}  // namespace

std::vector<DestinationStatus> ask_every_destination(const std::vector<std::string>& destinations,
                                                     DestinationAsker& asker, std::size_t at_once)
{
    // Each destination as one entry or, for cups:*, as many.
    std::vector<std::vector<DestinationStatus>> entries(destinations.size());
    std::deque<std::size_t> network;
    std::deque<std::size_t> local;
    for (std::size_t index = 0; index < destinations.size(); ++index) {
        if (is_every_queue(destinations[index]))
            entries[index] = every_queue_status(asker);
        else
            (asked_over_the_network(destinations[index]) ? network : local).push_back(index);
    }

    std::size_t network_asked = 0;
    bool local_asked = false;
    const auto start = [&](std::size_t index) { asker.start(index, destinations[index]); };
    const std::size_t most = std::max<std::size_t>(at_once, 1);
    const auto start_more = [&] {
        if (!local_asked && !local.empty()) {
            start(local.front());
            local.pop_front();
            local_asked = true;
        }
        while (!network.empty() && network_asked + (local_asked ? 1 : 0) < most) {
            start(network.front());
            network.pop_front();
            ++network_asked;
        }
    };
    start_more();
    while (network_asked > 0 || local_asked) {
        auto [index, answer] = asker.next_answered();
        if (asked_over_the_network(destinations[index]))
            --network_asked;
        else
            local_asked = false;
        entries[index] = {{destinations[index], std::move(answer)}};
        start_more();
    }

    std::vector<DestinationStatus> statuses;
    for (std::vector<DestinationStatus>& entry : entries)
        for (DestinationStatus& status : entry)
            statuses.push_back(std::move(status));
    return statuses;
}

std::string destinations_text(const std::vector<DestinationStatus>& statuses)
{
    std::string text;
    for (const DestinationStatus& status : statuses) {
        if (!text.empty())
            text += "\n";
        text += "Destination: " + shown_destination(status.destination) + "\n";
        text += status.answer.report;
        text += failure_lines(status.answer.failure);
    }
    return text;
}

int destinations_exit_status(const std::vector<DestinationStatus>& statuses)
{
    for (const DestinationStatus& status : statuses)
        if (status.answer.exit_status != 0)
            return status.answer.exit_status;
    return 0;
}

std::vector<std::string_view> report_lines(std::string_view text)
{
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        if (!line.empty())
            lines.push_back(line);
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return lines;
}

}  // namespace qv
