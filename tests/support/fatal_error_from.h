// Catching the one failure path in a test: the FatalError an operation
// raised, to check its code and where it is reported from.
#pragma once

#include <optional>
#include <ostream>

#include "base/fatal_error.h"

namespace qv {

// Shows a failure in test output by its report line.
void PrintTo(const FatalError& error, std::ostream* out);

namespace test {

// Runs f and gives back the FatalError it threw, if any.
template <typename F>
std::optional<FatalError> fatal_error_from(F&& f)
{
    try {
        f();
    } catch (const FatalError& error) {
        return error;
    }
    return std::nullopt;
}

// A port failed with the code, reported from where the main module sends
// its command, as every port failure is.
void expect_port_failure(const std::optional<FatalError>& error, ErrorCode code);

}  // namespace test
}  // namespace qv
