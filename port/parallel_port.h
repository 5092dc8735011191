// The parallel port's byte rule: automatic line breaks after the unit's
// width of printing columns, and a line feed after every carriage return.
#pragma once

#include <cstdint>
#include <string_view>

#include "port/open_port.h"

namespace qv {

// Kept for the whole run; opening and closing the port do not reset it.
struct PrinterUnitState {
    std::uint8_t width = 80;  // 255 means unlimited
    std::uint8_t column = 0;
    bool after_cr = false;
};

inline constexpr std::uint8_t kUnlimitedWidth = 255;

class ParallelPort final : public OpenPort {
public:
    ParallelPort(PrinterUnitState& unit, std::unique_ptr<ByteDevice> device);
    ~ParallelPort() override;

    void write_text(std::string_view text) override;
    void write_line_end() override;
    void finish() override;
    void close() noexcept override;

private:
    void write_byte(std::uint8_t byte, bool ends_line = false);

    PrinterUnitState& unit_;
    std::uint8_t width_;  // the unit's width as it was at opening
    std::unique_ptr<ByteDevice> device_;
};

}  // namespace qv
