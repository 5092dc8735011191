// The one failure path: a FatalError unwinds to the main program, which
// reports it and ends. Nothing catches it to carry on.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "base/error_code.h"

namespace qv {

// Where a failing operation was called from: an 8-character module name and
// a segment:offset location, as the report shows them.
struct FailureSite {
    std::string_view module;
    std::uint16_t segment;
    std::uint16_t offset;
};

// The call sites the system can fail from. Every failure is raised by an
// operation that the main module calls, so the module is always the same.
namespace call_sites {
inline constexpr FailureSite kConsole{"QUORVANT", 0x1000, 0x0124};
inline constexpr FailureSite kSendCommand{"QUORVANT", 0x1000, 0x02B6};
inline constexpr FailureSite kPrompt{"QUORVANT", 0x1000, 0x0348};
inline constexpr FailureSite kTypeface{"QUORVANT", 0x1000, 0x03D2};
}  // namespace call_sites

class FatalError : public std::runtime_error {
public:
    FatalError(ErrorCode code, FailureSite site);

    ErrorCode code() const { return code_; }
    const FailureSite& site() const { return site_; }

private:
    ErrorCode code_;
    FailureSite site_;
};

// A port operation has failed. Every failure of a port is reported from
// where the main module sends its command.
[[noreturn]] inline void port_failed(ErrorCode code) { throw FatalError(code, call_sites::kSendCommand); }

// The report line, line ends included: CR LF, message, " in module ",
// the module padded to 8, " at address ", SSSS:OOOO, CR LF.
std::string fatal_error_report(const FatalError& error);

// The exit status for a failure: its error code, so that a script can tell
// that the printer got nothing.
inline int exit_status_for(const FatalError& error) { return static_cast<int>(error.code()); }

}  // namespace qv
