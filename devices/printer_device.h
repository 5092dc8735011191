// The host's printer device behind the parallel port: a character device
// such as Linux's /dev/lp0 or /dev/usb/lp0, one write(2) per byte.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <memory>
#include <string>

#include "process/host_clock.h"
#include "port/answering_port.h"
#include "port/open_port.h"

namespace qv {

// How long a printer may go without taking a byte before it counts as not
// ready. A blocking write to lp retries for ever and usblp never turns
// off-line into an error, so the wait is ours and has this limit; it is
// long enough for a printer warming up or feeding a page.
inline constexpr std::chrono::milliseconds kPrinterByteLimit{30'000};

class PrinterDevice final : public ByteDevice {
public:
    // Opens the device for writing, or throws FatalError: anything that is
    // not a character device is "Device unavailable", and nothing is ever
    // created, truncated or written on opening.
    explicit PrinterDevice(const std::string& path,
                           std::chrono::milliseconds byte_limit = kPrinterByteLimit,
                           WaitClock& clock = host_clock());
    // Opens the device for writing and reading where it allows both, to
    // hear what the printer answers; one that refuses to be read is opened
    // for writing alone, and hears nothing.
    static std::unique_ptr<PrinterDevice> open_answering(const std::string& path, WaitClock& clock = host_clock());
    ~PrinterDevice() override;

    PrinterDevice(const PrinterDevice&) = delete;
    PrinterDevice& operator=(const PrinterDevice&) = delete;

    // Waits for the device to take the byte, at most the byte limit.
    void write_byte(std::uint8_t byte) override;
    void close() noexcept override;
    // After the last byte of a job: feeds what the printer sends back for
    // at most limit.
    ListenEnd listen(const AnswerFeed& feed, std::chrono::milliseconds limit);
    // The printer's IEEE 1284 device ID, where the device gives one.
    std::optional<std::string> device_id() const;

private:
    PrinterDevice(int fd, std::string path, bool readable, WaitClock& clock);

    std::optional<std::uint8_t> printer_status() const;
    [[noreturn]] void fail(int errno_value) const;

    int fd_ = -1;
    std::string path_;
    bool readable_ = false;
    std::chrono::milliseconds byte_limit_;
    WaitClock& clock_;
};

}  // namespace qv
