// A printer port while a command is being sent through it.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "port/port_name.h"

namespace qv {

// One byte at a time to a host device. Failures throw FatalError.
class ByteDevice {
public:
    virtual ~ByteDevice() = default;
    virtual void write_byte(std::uint8_t byte) = 0;
    // Waits until the device has taken every byte written, or throws
    // FatalError. A device that takes each byte as it is written (a local
    // printer) has nothing to wait for; a network printer has.
    virtual void finish() {}
    // Gives the device back. Never fails.
    virtual void close() noexcept = 0;
};

// An opened port with its own byte rule and line end.
class OpenPort {
public:
    virtual ~OpenPort() = default;
    virtual void write_text(std::string_view text) = 0;
    virtual void write_line_end() = 0;
    // After the last write: waits until every byte has been handed over,
    // or throws FatalError.
    virtual void finish() {}
    // Gives the port back; never fails. Also run when a write failed.
    virtual void close() noexcept = 0;
};

class PortOpener {
public:
    virtual ~PortOpener() = default;
    // Opens the port or throws FatalError; nothing is written on opening.
    virtual std::unique_ptr<OpenPort> open(PortName port) = 0;
};

}  // namespace qv
