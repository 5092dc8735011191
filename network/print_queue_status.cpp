#include "network/print_queue_status.h"

#include <algorithm>
#include <array>

#include "base/fatal_error.h"
#include "network/cups_library.h"
#include "process/held_signals.h"
#include "process/host_clock.h"
#include "network/spooler_connection.h"

namespace qv {

namespace {

// Exactly these, and so never device-uri, which may hold a user name and
// a password.
constexpr std::array<const char*, 7> kRequested{
    "printer-name",          "printer-make-and-model", "printer-state", "printer-state-message",
    "printer-state-reasons", "printer-is-accepting-jobs", "queued-job-count",
};

std::string text_of(ipp_t* response, const char* name)
{
    const CupsLibrary& cups = cups_library();
    ipp_attribute_t* attribute = cups.ippFindAttribute(response, name, IPP_TAG_ZERO);
    const char* text = attribute ? cups.ippGetString(attribute, 0, nullptr) : nullptr;
    return text ? std::string(text) : std::string();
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
    ipp_t* request = cups.ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, address.uri.c_str());
    cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cups.cupsUser());
    cups.ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                    static_cast<int>(kRequested.size()), nullptr, kRequested.data());
    ipp_t* response = spooler.request(request, address.resource);
    if (!response || spooler.timed_out() || cups.cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE) {
        cups.ippDelete(response);
        port_failed(spooler.last_failure());
    }

    QueueStatus status;
    status.queue = text_of(response, "printer-name");
    if (status.queue.empty())
        status.queue = queue_name;
    status.make_and_model = text_of(response, "printer-make-and-model");
    status.state_message = text_of(response, "printer-state-message");
    if (ipp_attribute_t* state = cups.ippFindAttribute(response, "printer-state", IPP_TAG_ENUM))
        status.state = cups.ippGetInteger(state, 0);
    if (ipp_attribute_t* reasons = cups.ippFindAttribute(response, "printer-state-reasons", IPP_TAG_KEYWORD)) {
        const int count = std::min<int>(cups.ippGetCount(reasons), static_cast<int>(kMaxStateReasons));
        for (int i = 0; i < count; ++i)
            if (const char* reason = cups.ippGetString(reasons, i, nullptr))
                status.state_reasons.emplace_back(reason);
    }
    if (ipp_attribute_t* accepting = cups.ippFindAttribute(response, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN))
        status.accepting_jobs = cups.ippGetBoolean(accepting, 0) != 0;
    if (ipp_attribute_t* queued = cups.ippFindAttribute(response, "queued-job-count", IPP_TAG_INTEGER))
        status.queued_jobs = cups.ippGetInteger(queued, 0);
    cups.ippDelete(response);
    return status;
}

}  // namespace qv
