// The printer ports the system can send to.
#pragma once

#include <string_view>

namespace qv {

enum class PortName { Lpt1, Com1, Com2, Com3, Com4 };

constexpr std::string_view port_name_text(PortName port)
{
    switch (port) {
    case PortName::Lpt1: return "LPT1:";
    case PortName::Com1: return "COM1:";
    case PortName::Com2: return "COM2:";
    case PortName::Com3: return "COM3:";
    case PortName::Com4: return "COM4:";
    }
    return "LPT1:";
}

constexpr bool is_serial(PortName port) { return port != PortName::Lpt1; }

}  // namespace qv
