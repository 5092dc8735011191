// The document format a printer is sent its commands as over IPP: PCL's
// own type where the printer lists it, else plain bytes.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace qv {

inline constexpr std::string_view kPclFormat = "application/vnd.hp-PCL";
inline constexpr std::string_view kRawFormat = "application/octet-stream";

// At most this many of the printer's formats are read, and shown.
inline constexpr std::size_t kMaxFormatsRead = 512;
inline constexpr std::size_t kMaxFormatsShown = 8;

// kPclFormat or kRawFormat, the first of them the printer lists in
// document-format-supported (matched without regard to case, as MIME types
// are); nothing when it lists neither.
std::optional<std::string_view> job_document_format(std::span<const std::string> supported);

// What the user is told when the printer takes neither: the formats it
// does take, each shown only when it is a well-formed type, so no byte of
// the printer's reaches the terminal as anything but a type name.
std::string formats_taken_advice(std::span<const std::string> supported);

}  // namespace qv
