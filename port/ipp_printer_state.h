// What a print spooler says its queue is doing: IPP's printer-state, by
// the protocol's own numbers. A spooler may send a number not named here;
// it is kept as it came and shown as a number.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "port/condition_table.h"

namespace qv {

enum class IppPrinterState : int {
    Idle = 3,
    Processing = 4,
    Stopped = 5,
};

// The state's number as the spooler sends it.
constexpr int ipp_number(IppPrinterState state) { return static_cast<int>(state); }

// Every state the protocol names, with the word a report shows for it.
inline constexpr std::array<ConditionRow<std::string_view>, 3> kIppPrinterStates{{
    {ipp_number(IppPrinterState::Idle), "idle"},
    {ipp_number(IppPrinterState::Processing), "processing"},
    {ipp_number(IppPrinterState::Stopped), "stopped"},
}};

// The word for a state's number; none for a number the protocol does not name.
constexpr std::optional<std::string_view> ipp_printer_state_name(int number)
{
    return listed_meaning(kIppPrinterStates, number);
}

}  // namespace qv
