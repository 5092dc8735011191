// Failure codes of the system and their fixed message texts.
#pragma once

#include <array>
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

struct ErrorText {
    ErrorCode code;
    std::string_view message;
};

// Every code the system raises, in the order of their numbers.
inline constexpr std::array<ErrorText, 10> kErrorTexts{{
    {ErrorCode::IllegalFunctionCall, "Illegal function call"},
    {ErrorCode::Overflow, "Overflow"},
    {ErrorCode::OutOfMemory, "Out of memory"},
    {ErrorCode::DeviceTimeout, "Device timeout"},
    {ErrorCode::DeviceFault, "Device fault"},
    {ErrorCode::OutOfPaper, "Out of paper"},
    {ErrorCode::DeviceIoError, "Device I/O error"},
    {ErrorCode::InputPastEndOfFile, "Input past end of file"},
    {ErrorCode::DeviceUnavailable, "Device unavailable"},
    {ErrorCode::PermissionDenied, "Permission denied"},
}};

// The message for a code; "Unprintable error" for a code without one.
std::string_view error_message(int code);
inline std::string_view error_message(ErrorCode code) { return error_message(static_cast<int>(code)); }

}  // namespace qv
