// Printers named on the command line: quorvantelle --status DEST... and
// --defaults DEST.... A destination is written as QUORVANTELLE_LPT1 takes
// it (socket://, ipp://, ipps://, cups:QUEUE, cups: for the default queue,
// a device path), or as a port, LPT1: or COM1: to COM4:; cups:* stands for
// every queue of the spooler.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

inline constexpr std::string_view kEveryQueue = "cups:*";

struct DestinationRequest {
    std::vector<std::string> destinations;  // in the order given
    bool json = false;                      // --json: JSON Lines, not text
};

bool is_destination(std::string_view argument);

// Whether the destination is cups:*, its scheme in either case.
bool is_every_queue(std::string_view destination);

// The destinations with cups:* in place of "cups:NAME" for each queue that
// `every_queue` names, in its order; a FatalError it throws goes on, and
// a spooler that names no queue is Device unavailable, as the spooler says
// of a queue it does not have.
std::vector<std::string> with_every_queue(const std::vector<std::string>& destinations,
                                          const std::function<std::vector<std::string>()>& every_queue);

// The destinations and --json among the arguments after the first
// --status or --defaults.
DestinationRequest destination_request(int argc, const char* const argv[]);

// The options' text (command_line_text) of the arguments that are not
// destinations: a digit or an "M" inside an address chooses nothing.
std::string options_text(int argc, const char* const argv[]);

// Whether the destination is reached over the network, where asking
// several at once is safe; devices and serial ports are asked one after
// the other.
bool asked_over_the_network(std::string_view destination);

// The destination as the user gave it, without the user name and password
// of an address, its control characters escaped.
std::string shown_destination(std::string_view destination);

}  // namespace qv
