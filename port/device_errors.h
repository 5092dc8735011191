// Device conditions named once: every errno and printer status the host
// can report, and the failure it means.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "base/error_code.h"

namespace qv {

// Status byte of Linux's lp and usblp drivers (LPGETSTATUS).
inline constexpr std::uint8_t kLpStatusPaperOut = 0x20;
inline constexpr std::uint8_t kLpStatusSelected = 0x10;  // on-line
inline constexpr std::uint8_t kLpStatusNoError = 0x08;   // clear for a fault

// What a printer's status byte says is wrong, if anything.
std::optional<ErrorCode> printer_status_condition(std::uint8_t status);

// The failure for a write that the device refused with errno, given the
// printer's status byte where the device answers one.
ErrorCode write_error_for(int errno_value, std::optional<std::uint8_t> status);

// The failure for an open that the host refused.
ErrorCode open_error_for(int errno_value);

// Whether a write that failed with errno should simply be tried again.
bool is_retryable_write_error(int errno_value);

// The failure when a printer has accepted no byte before the deadline.
ErrorCode timeout_error_for(std::optional<std::uint8_t> status);

}  // namespace qv
