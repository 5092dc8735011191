#include "port/parallel_port.h"

namespace qv {

ParallelPort::ParallelPort(PrinterUnitState& unit, std::unique_ptr<ByteDevice> device)
    : unit_(unit), width_(unit.width), device_(std::move(device))
{
}

ParallelPort::~ParallelPort() { close(); }

void ParallelPort::close() noexcept
{
    if (device_) {
        device_->close();
        device_.reset();
    }
}

void ParallelPort::finish()
{
    if (device_)
        device_->finish();
}

void ParallelPort::write_text(std::string_view text)
{
    if (width_ != kUnlimitedWidth && unit_.column != 0) {
        const std::size_t room = width_ > unit_.column ? width_ - unit_.column : 0;
        if (text.size() >= 256 || text.size() > room)
            write_line_end();
    }
    for (char c : text)
        write_byte(static_cast<std::uint8_t>(c));
}

void ParallelPort::write_line_end()
{
    write_byte(13);
    write_byte(10, true);
}

void ParallelPort::write_byte(std::uint8_t byte, bool ends_line)
{
    if (byte >= 32)
        ++unit_.column;
    else if (byte == 13)
        unit_.column = 0;
    else if (byte == 8 && unit_.column > 0)
        --unit_.column;

    // The line end's own line feed: the one written after its CR stands for it.
    if (!(byte == 10 && ends_line && unit_.after_cr))
        device_->write_byte(byte);

    unit_.after_cr = false;
    if (byte == 13) {
        unit_.after_cr = true;
        device_->write_byte(10);
    }

    if (byte >= 32 && width_ != kUnlimitedWidth && unit_.column >= width_)
        write_byte(13);
}

}  // namespace qv
