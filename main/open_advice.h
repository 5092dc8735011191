// The line after a failure report that says which port and device the
// program tried, what the host said, and what the user can do about it.
#pragma once

#include <string>

#include "base/fatal_error.h"
#include "port/open_failure.h"

namespace qv {

// One line without a line end. Every word from outside (a device path from
// the environment, the host's and the spooler's words) is escaped; a
// destination that does not parse is never shown, since it may hold a
// password.
std::string open_advice(const OpenFailure& failure);

// The advice for a failure, if it has some: empty for every failure but a
// port that could not be opened.
std::string failure_advice(const FatalError& error);

}  // namespace qv
