#include "network/print_queue_status.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "base/fatal_error.h"
#include "network/cups_library.h"
#include "network/printer_attributes.h"
#include "process/held_signals.h"
#include "process/host_clock.h"
#include "network/spooler_connection.h"

namespace qv {

namespace {

// Exactly these, and so never device-uri, which may hold a user name and
// a password.
constexpr std::array<const char*, 10> kRequested{
    "printer-name",          "printer-make-and-model",    "printer-state",    "printer-state-message",
    "printer-state-reasons", "printer-is-accepting-jobs", "queued-job-count", kMarkerAttributes[0],
    kMarkerAttributes[1],    kMarkerAttributes[2],
};

// One attribute of a queue's, read into its status where it is one of
// those asked for and of the type it should have.
void read_queue_attribute(const CupsLibrary& cups, ipp_attribute_t* attribute, std::string_view name,
                          QueueStatus& status)
{
    const auto text = [&] {
        const char* value = cups.ippGetString(attribute, 0, nullptr);
        return value ? std::string(value) : std::string();
    };
    const ipp_tag_t type = cups.ippGetValueTag(attribute);
    if (name == "printer-name") {
        status.queue = text();
    } else if (name == "printer-make-and-model") {
        status.make_and_model = text();
    } else if (name == "printer-state-message") {
        status.state_message = text();
    } else if (name == "printer-state" && type == IPP_TAG_ENUM) {
        status.state = cups.ippGetInteger(attribute, 0);
    } else if (name == "printer-state-reasons" && type == IPP_TAG_KEYWORD) {
        const int count = std::min<int>(cups.ippGetCount(attribute), static_cast<int>(kMaxStateReasons));
        for (int i = 0; i < count; ++i)
            if (const char* reason = cups.ippGetString(attribute, i, nullptr))
                status.state_reasons.emplace_back(reason);
    } else if (name == "printer-is-accepting-jobs" && type == IPP_TAG_BOOLEAN) {
        status.accepting_jobs = cups.ippGetBoolean(attribute, 0) != 0;
    } else if (name == "queued-job-count" && type == IPP_TAG_INTEGER) {
        status.queued_jobs = cups.ippGetInteger(attribute, 0);
    }
}

// Each printer group of the answer as a queue's status, in the answer's
// order: a group ends where libcups put a separator (an attribute without
// a name) or another group begins.
std::vector<QueueStatus> queue_statuses_in(ipp_t* response)
{
    const CupsLibrary& cups = cups_library();
    std::vector<QueueStatus> statuses;
    // The supplies a backend reported for each queue, its marker lists.
    std::vector<MarkerLists> markers;
    bool in_printer_group = false;
    for (ipp_attribute_t* attribute = cups.ippFirstAttribute(response); attribute != nullptr;
         attribute = cups.ippNextAttribute(response)) {
        const char* name = cups.ippGetName(attribute);
        const bool printer = cups.ippGetGroupTag(attribute) == IPP_TAG_PRINTER;
        if (name == nullptr || !printer) {
            in_printer_group = false;
            continue;
        }
        if (!in_printer_group) {
            if (statuses.size() == kMaxQueuesListed)
                break;
            statuses.emplace_back();
            markers.emplace_back();
            in_printer_group = true;
        }
        if (!markers.back().take(attribute, name))
            read_queue_attribute(cups, attribute, name, statuses.back());
    }
    for (std::size_t index = 0; index < statuses.size(); ++index)
        statuses[index].supplies = markers[index].supplies();
    return statuses;
}

ipp_t* new_request(ipp_op_t operation)
{
    const CupsLibrary& cups = cups_library();
    ipp_t* request = cups.ippNewRequest(operation);
    cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cups.cupsUser());
    cups.ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                       static_cast<int>(kRequested.size()), nullptr, kRequested.data());
    return request;
}

ipp_t* answer_to(const SpoolerConnection& spooler, ipp_t* request, const std::string& resource)
{
    const CupsLibrary& cups = cups_library();
    ipp_t* response = spooler.request(request, resource);
    if (!response || spooler.timed_out() || cups.cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE) {
        cups.ippDelete(response);
        port_failed(spooler.last_failure());
    }
    return response;
}

}  // namespace

QueueStatus print_queue_status(const std::string& queue, NetworkLimits limits)
{
    const CupsLibrary& cups = cups_library();
    const SignalsHeld pipe_signal(Held::Pipe);
    const SpoolerConnection spooler(limits, host_clock());
    cups_dest_t* dest = spooler.find_queue(queue);
    const std::string queue_name = dest->name;
    cups.cupsFreeDests(1, dest);

    const QueueAddress address = queue_address(queue_name);
    ipp_t* request = new_request(IPP_OP_GET_PRINTER_ATTRIBUTES);
    cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, address.uri.c_str());
    ipp_t* response = answer_to(spooler, request, address.resource);

    std::vector<QueueStatus> statuses = queue_statuses_in(response);
    QueueStatus status = statuses.empty() ? QueueStatus{} : std::move(statuses.front());
    if (status.queue.empty())
        status.queue = queue_name;
    cups.ippDelete(response);
    return status;
}

std::vector<QueueStatus> every_print_queue_status(NetworkLimits limits)
{
    const CupsLibrary& cups = cups_library();
    const SignalsHeld pipe_signal(Held::Pipe);
    const SpoolerConnection spooler(limits, host_clock());
    ipp_t* response = answer_to(spooler, new_request(IPP_OP_CUPS_GET_PRINTERS), "/");
    std::vector<QueueStatus> statuses = queue_statuses_in(response);
    cups.ippDelete(response);
    return statuses;
}

}  // namespace qv
