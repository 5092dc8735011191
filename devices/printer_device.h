// The host's printer device behind the parallel port: a character device
// such as Linux's /dev/lp0 or /dev/usb/lp0, one write(2) per byte.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <memory>
#include <string>

#include "process/device_undo.h"
#include "process/host_clock.h"
#include "port/answering_port.h"
#include "port/open_port.h"

namespace qv {

// How long a printer may go without taking a byte before it counts as not
// ready. A blocking write to lp retries for ever and usblp never turns
// off-line into an error, so the wait is ours and has this limit; it is
// long enough for a printer warming up or feeding a page.
inline constexpr std::chrono::milliseconds kPrinterByteLimit{30'000};

// The host calls a byte goes to the printer through, each answering as
// the call itself does (errno included), so that a test can play the
// printers no test device is: a busy lp, one out of paper or at fault.
class PrinterLine {
public:
    virtual ~PrinterLine() = default;
    // write(2) of the one byte.
    virtual ssize_t write_byte(std::uint8_t byte) noexcept = 0;
    // poll(2) for POLLOUT, at most timeout_ms.
    virtual int poll_for_room(int timeout_ms) noexcept = 0;
    // ioctl(2) LPGETSTATUS into status.
    virtual int read_status(int& status) noexcept = 0;
};

// Hands one byte to the printer, waiting at most limit for it to be taken.
// Throws FatalError for a byte refused or not taken in time, named by the
// printer's status byte where the device has one.
void send_printer_byte(PrinterLine& line, std::uint8_t byte, WaitClock& clock, std::chrono::milliseconds limit);

class PrinterDevice final : public ByteDevice {
public:
    // Opens the device for writing, or throws FatalError: anything that is
    // not a character device, and one held by another opening, is "Device
    // unavailable"; nothing is ever created, truncated or written on
    // opening. Held for this opening alone until closed (flock); a device
    // that is a terminal is raw until then, its speed and framing untouched.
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
    // Gives a terminal its own settings back; the hold goes with the
    // descriptor. A signal that ends the program meanwhile gives the
    // settings back too.
    void close() noexcept override;
    // After the last byte of a job: feeds what the printer sends back for
    // at most limit.
    ListenEnd listen(const AnswerFeed& feed, std::chrono::milliseconds limit);
    // The printer's IEEE 1284 device ID, where the device gives one.
    std::optional<std::string> device_id() const;

private:
    // Takes over fd, opened on path: holds it, or closes it and throws
    // FatalError.
    PrinterDevice(int fd, std::string path, bool readable, std::chrono::milliseconds byte_limit, WaitClock& clock);

    void take_for_this_opening();
    void make_terminal_raw();
    [[noreturn]] void give_back_and_fail(int errno_value);

    int fd_ = -1;
    DeviceUndo undo_;  // what gives a terminal back
    std::string path_;
    bool readable_ = false;
    std::chrono::milliseconds byte_limit_;
    WaitClock& clock_;
};

}  // namespace qv
