// Failure codes of the system and their fixed message texts.
#pragma once

#include <string_view>

namespace qv {

enum class ErrorCode : int {
    IllegalFunctionCall = 5,
    Overflow = 6,
    OutOfMemory = 7,
    DeviceTimeout = 24,
    DeviceFault = 25,
    OutOfPaper = 27,
    DeviceIoError = 57,
    InputPastEndOfFile = 62,
    DeviceUnavailable = 68,
    PermissionDenied = 70,
};

// The message for a code; "Unprintable error" for a code without one.
std::string_view error_message(int code);
inline std::string_view error_message(ErrorCode code) { return error_message(static_cast<int>(code)); }

}  // namespace qv
