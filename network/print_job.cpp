#include "network/print_job.h"

#include "network/cups_library.h"
#include "network/job_document.h"

namespace qv {

namespace {

constexpr const char* kJobName = "quorvantelle";

}  // namespace

PrintJobAnswer print_whole_job(const SpoolerConnection& connection, const std::string& uri,
                               const std::string& resource, const char* format, std::string_view bytes)
{
    const CupsLibrary& cups = cups_library();
    const JobDocument document(bytes);
    ipp_t* request = cups.ippNewRequest(IPP_OP_PRINT_JOB);
    cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
    cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cups.cupsUser());
    cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, kJobName);
    cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr, format);
    ipp_t* answer = connection.request(request, resource, document.fd());
    const ipp_status_t status = cups.cupsLastError();
    PrintJobAnswer result;
    if (ipp_attribute_t* state = answer ? cups.ippFindAttribute(answer, "job-state", IPP_TAG_ENUM) : nullptr)
        result.job_state = cups.ippGetInteger(state, 0);
    cups.ippDelete(answer);
    result.failed = connection.timed_out() || status > IPP_STATUS_OK_EVENTS_COMPLETE;
    return result;
}

}  // namespace qv
