// quorvantelle --status DEST...: every printer named asked at once where
// it is reached over the network, devices and serial ports one after the
// other, and the reports said in the order given.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "port/destination_asker.h"

namespace qv {

// How many destinations are asked at the same moment: a hundred queues do
// not open a hundred connections at once.
inline constexpr std::size_t kMostAskedAtOnce = 16;

struct DestinationStatus {
    std::string destination;  // as given; for cups:* each queue as cups:NAME
    DestinationAnswer answer;
    bool operator==(const DestinationStatus&) const = default;
};

// Asks every destination, network ones up to `at_once` together and the
// others one at a time beside them, and gives the answers in the order
// given. cups:* becomes every queue of the spooler, asked in one request.
std::vector<DestinationStatus> ask_every_destination(const std::vector<std::string>& destinations,
                                                     DestinationAsker& asker, std::size_t at_once = kMostAskedAtOnce);

// One block a destination, headed "Destination: " and apart by a blank
// line: its report, or its failure's lines.
std::string destinations_text(const std::vector<DestinationStatus>& statuses);

// The lines of a report or failure, each without its line end (LF or
// CR LF); blank lines left out.
std::vector<std::string_view> report_lines(std::string_view text);

// 0 when every destination gave a report, else the exit status of the
// first (in the order given) that failed.
int destinations_exit_status(const std::vector<DestinationStatus>& statuses);

}  // namespace qv
