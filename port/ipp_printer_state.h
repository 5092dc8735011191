// What a print spooler says its queue is doing: IPP's printer-state, by
// the protocol's own numbers. A spooler may send a number not named here;
// it is kept as it came and shown as a number.
#pragma once

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

namespace qv {

enum class IppPrinterState : int {
    Idle = 3,
    Processing = 4,
    Stopped = 5,
};

// The state's number as the spooler sends it.
constexpr int ipp_number(IppPrinterState state) { return static_cast<int>(state); }

struct IppPrinterStateName {
    IppPrinterState state;
    std::string_view name;
};

// Every state the protocol names, with the word a report shows for it.
inline constexpr std::array<IppPrinterStateName, 3> kIppPrinterStates{{
    {IppPrinterState::Idle, "idle"},
    {IppPrinterState::Processing, "processing"},
    {IppPrinterState::Stopped, "stopped"},
}};

// The word for a state's number; none for a number the protocol does not name.
constexpr std::optional<std::string_view> ipp_printer_state_name(int number)
{
    const auto* found = std::find_if(kIppPrinterStates.begin(), kIppPrinterStates.end(),
                                     [&](const IppPrinterStateName& row) { return ipp_number(row.state) == number; });
    if (found == kIppPrinterStates.end())
        return std::nullopt;
    return found->name;
}

}  // namespace qv
