// --status --json: each destination's status as one JSON object on a line
// of its own (JSON Lines), for jq and monitoring systems.
#pragma once

#include <string>

#include "main/fleet_status.h"

namespace qv {

// "destination"; the report's fields under fixed names: "printer",
// "status", "pages", "defaults" (an object of each variable's value),
// "maker", "model", "languages", "warning", "queue",
// "reasons", "accepting_jobs", "queued_jobs", "supplies" (an array of
// objects with "name", "kind" and "level"); any other line of the report
// in "notes"; for a failure "failure" (its report line) and "advice";
// and "exit_status". A value the printer did not give is null. Printer
// text is as the text report shows it: control characters and bytes that
// are not ASCII escaped (\xNN), so that any byte comes out recognisable
// in valid JSON. Ends in a line end.
std::string status_json_line(const DestinationStatus& status);

}  // namespace qv
