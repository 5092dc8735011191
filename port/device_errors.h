// Device conditions named once: every errno, printer status, name-lookup
// answer and spooler status the host can meet, and the failure each means.
// The tables themselves are all in port/device_errors.cpp.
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

// What a refused connect, send or receive of a network printer means.
ErrorCode network_error_for(int errno_value);

// What a failed name lookup means: getaddrinfo's EAI_ code, with errno for
// EAI_SYSTEM.
ErrorCode lookup_error_for(int lookup_error, int errno_value = 0);

// What an IPP status of the print spooler means (the protocol's number, as
// libcups's ipp_status_t gives it).
ErrorCode print_queue_error_for(int ipp_status);

}  // namespace qv
