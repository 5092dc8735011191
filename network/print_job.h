// One Print-Job that carries the whole document in its one request, to a
// print queue's spooler or straight to an IPP printer.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "network/spooler_connection.h"

namespace qv {

struct PrintJobAnswer {
    // Not answered in time, or refused: the connection's last_failure()
    // says which failure it is.
    bool failed = false;
    // The job's state as the answer gave it, if it did.
    std::optional<int> job_state;
};

// The spooler or printer makes the job only once all of it has arrived,
// so a connection that breaks or runs out of time on the way leaves no
// job at all, and there is no half-made job to cancel; a job whose answer
// alone is lost is whole and prints. Throws FatalError when the job's
// bytes cannot be made into a document.
PrintJobAnswer print_whole_job(const SpoolerConnection& connection, const std::string& uri,
                               const std::string& resource, const char* format, std::string_view bytes);

}  // namespace qv
