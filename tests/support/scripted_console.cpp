#include "support/scripted_console.h"

#include "port/parallel_port.h"

namespace qv::test {

namespace {

// A device that appends to the opening's record and fails when told.
class RecordingDevice final : public ByteDevice {
public:
    RecordingDevice(RecordingPorts::Opening& opening, std::optional<std::size_t> fail_after, ErrorCode code)
        : opening_(opening), fail_after_(fail_after), code_(code)
    {
    }
    void write_byte(std::uint8_t byte) override
    {
        if (fail_after_ && opening_.bytes.size() >= *fail_after_)
            throw FatalError(code_, call_sites::kSendCommand);
        opening_.bytes += static_cast<char>(byte);
    }
    void close() noexcept override { opening_.closed = true; }

private:
    RecordingPorts::Opening& opening_;
    std::optional<std::size_t> fail_after_;
    ErrorCode code_;
};

}  // namespace

std::unique_ptr<OpenPort> RecordingPorts::open(PortName port)
{
    if (open_failure_)
        throw FatalError(*open_failure_, call_sites::kSendCommand);
    openings.push_back(Opening{port, {}, false});
    auto device = std::make_unique<RecordingDevice>(openings.back(), fail_after_, fail_code_);
    fail_after_.reset();
    return std::make_unique<ParallelPort>(unit, std::move(device));
}

}  // namespace qv::test
