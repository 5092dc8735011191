// The host's serial device behind COM1: to COM4: (a terminal device such
// as /dev/ttyS0 or /dev/ttyUSB0).
#pragma once

#include <termios.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "process/device_undo.h"
#include "port/serial_port.h"

namespace qv {

// The line mode for the settings, on top of the device's mode before:
// raw, the speed, character size, parity and stop bits, the receiver on,
// carrier ignored, hardware flow control on CTS where the device has it.
// False when the settings have no terminal mode.
bool serial_line_mode(const SerialSettings& settings, termios& mode);

class SerialDevice final : public SerialLine {
public:
    // Opens the device and takes it for ourselves, sets the line and throws
    // away what waits in the receiver; DTR and RTS are left to the port.
    // Throws FatalError "Device unavailable" when the path is missing, not
    // a terminal device, held by another program or refuses the settings.
    // Nothing is ever created, and opening never waits for carrier.
    explicit SerialDevice(const std::string& path, const SerialSettings& settings = kSerialSettings);
    ~SerialDevice() override;

    SerialDevice(const SerialDevice&) = delete;
    SerialDevice& operator=(const SerialDevice&) = delete;

    // A device without modem-control lines (a pseudo-terminal, some
    // adapters) has DSR and CTS up, so that virtual serial ports work.
    ModemLines modem_lines() noexcept override;
    bool has_modem_lines() noexcept override { return has_modem_lines_; }
    void set_dtr_rts(bool up) noexcept override;
    std::size_t output_waiting() noexcept override;
    bool queue_byte(std::uint8_t byte) override;
    void drop_output() noexcept override;
    // TIOCMIWAIT, cut short at the limit. A driver without it, or a process
    // without a timer, has the lines looked at again every kSerialRecheck.
    void wait_for_line_change(std::chrono::milliseconds limit) noexcept override;
    // poll(2) for room; a queue still too full once there is room is given
    // the time its surplus takes on the wire.
    void wait_for_room(std::size_t below, std::chrono::milliseconds limit) noexcept override;
    // tcdrain(3), cut short at the limit; without a timer the queue is
    // looked at every kLookAgain until it is empty. A line that has hung up
    // is drained at once: it sends nothing more.
    bool drain(std::chrono::milliseconds limit) noexcept override;
    // Drops the lines we raised, puts the line mode back as it was, lets
    // others use the device again and closes it. A crash or a signal that
    // ends the program meanwhile does the same but for the close.
    void release() noexcept override;
    // poll(2) for input.
    void wait_for_received(std::chrono::milliseconds limit) noexcept override;
    // Ended once the line has hung up (the other side of a pseudo-terminal
    // closed, an adapter gone) or refuses to be read.
    LineRead read_received(std::span<char> buffer) noexcept override;

private:
    // Records a change to the device in what undoes it, and keeps that
    // ready for the signal handlers.
    void changed(void (*record)(DeviceUndo&)) noexcept;
    // Whether the line has hung up: poll says so.
    bool hung_up() noexcept;
    // DSR and CTS as TIOCMGET gives them; -1 when it cannot.
    int watched_lines() noexcept;

    int fd_ = -1;
    DeviceUndo undo_;
    bool has_modem_lines_ = false;
    bool has_line_change_wait_ = true;  // until the driver says otherwise
    bool room_said_ = false;            // poll said there was room, and no byte has gone since
    std::chrono::microseconds byte_time_;  // one character on the wire
};

// How often a driver that cannot block until what is waited for has come
// is looked at again (lines without TIOCMIWAIT, room promised and then
// refused): idle wake-ups stay at 10 a second.
inline constexpr std::chrono::milliseconds kSerialRecheck{100};

}  // namespace qv
