// What a Get-Printer-Attributes answer says of a printer or a queue, read
// out of libcups's answer: every text as sent but bounded, every list cut
// to a few entries.
#pragma once

#include <cups/cups.h>

#include <string>
#include <vector>

#include "port/answering_port.h"

namespace qv {

// The first value of a text attribute, empty when it is not there.
std::string attribute_text(ipp_t* answer, const char* name);
// Every value of a text attribute, at most `limit` of them.
std::vector<std::string> attribute_texts(ipp_t* answer, const char* name, std::size_t limit);

// The status fields an answer gives; those it lacks stay unknown.
QueueStatus printer_status_from(ipp_t* answer);

}  // namespace qv
