// A serial port while a command is being sent through it: fixed line
// settings, the DSR/CTS handshake counted in clock ticks, and a transmit
// queue that the port empties in the background.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "port/answer_listening.h"
#include "port/answering_port.h"
#include "port/open_port.h"
#include "port/wait_clock.h"

namespace qv {

enum class Parity { None, Even, Odd };

// The same for all four units; every opening starts from these values.
// Bytes go out as they are: no line feed after CR, a width of 255 that
// never breaks a line, no end-of-file mark at closing.
struct SerialSettings {
    unsigned speed = 300;  // bit/s
    unsigned data_bits = 7;
    Parity parity = Parity::Even;
    unsigned stop_bits = 1;
    // Handshake limits in milliseconds; 0 means the line is not watched.
    std::uint16_t dsr_timeout_ms = 1000;
    std::uint16_t cts_timeout_ms = 1000;
    std::uint16_t cd_timeout_ms = 0;
    std::size_t receive_queue = 512;
    std::size_t transmit_queue = 512;

    // Ten times the larger of the CD and DSR limits, held at 65535 ms.
    constexpr std::uint16_t open_timeout_ms() const
    {
        const unsigned larger = cd_timeout_ms > dsr_timeout_ms ? cd_timeout_ms : dsr_timeout_ms;
        return static_cast<std::uint16_t>(larger * 10u > 65535u ? 65535u : larger * 10u);
    }
};

inline constexpr SerialSettings kSerialSettings{};

// The PC clock: 55 ms a tick, counted from 0 at midnight up to
// kTicksPerDay - 1, then back to 0.
inline constexpr std::uint32_t kTicksPerDay = 0x1800B0;
inline constexpr std::uint32_t kTickMilliseconds = 55;

// The tick count of a clock that has run for `running`: 55 ms ticks,
// back to 0 after a day's kTicksPerDay.
std::uint32_t ticks_after(std::chrono::nanoseconds running);

// The tick count of a wait clock now, 0 to kTicksPerDay - 1. The count
// follows the monotonic clock, not the wall clock: setting the time or a
// change of summer time neither stretches nor cuts a wait, and its
// "midnight" is simply where the count wraps.
inline std::uint32_t clock_ticks(WaitClock& clock) { return ticks_after(clock.now().time_since_epoch()); }

// Time between two readings of the clock as the handshake counts it:
// ticks times 55 ms, held at 65535 ms; a reading past midnight counts on.
std::uint16_t handshake_elapsed_ms(std::uint32_t start, std::uint32_t now);

struct ModemLines {
    bool dsr = false;
    bool cts = false;
};

// The device behind an open serial port. Its own output queue stands for
// the port's transmit queue: the device sends from it in the background.
// Every wait blocks until what it waits for may have come, or its limit.
// What the line receives is read as every port's answers are: a line that
// hangs up has ended, and so has one that cannot read at all.
class SerialLine : public AnswerSource {
public:
    virtual ~SerialLine() = default;
    virtual ModemLines modem_lines() noexcept = 0;
    // False for a device without modem-control lines: DSR and CTS are up
    // for good, and no wait needs to look at them again.
    virtual bool has_modem_lines() noexcept = 0;
    virtual void set_dtr_rts(bool up) noexcept = 0;
    // Bytes handed over and not yet sent.
    virtual std::size_t output_waiting() noexcept = 0;
    // Hands one byte over; false when the device has no room for it now.
    // A device that fails throws FatalError.
    virtual bool queue_byte(std::uint8_t byte) = 0;
    // Throws away what has not been sent.
    virtual void drop_output() noexcept = 0;
    // Until DSR or CTS changes, at most `limit`.
    virtual void wait_for_line_change(std::chrono::milliseconds limit) noexcept = 0;
    // Until the device would take a byte with fewer than `below` waiting,
    // at most `limit`.
    virtual void wait_for_room(std::size_t below, std::chrono::milliseconds limit) noexcept = 0;
    // Until every byte handed over has left the device, the last one off
    // the wire too; false when `limit` came first.
    virtual bool drain(std::chrono::milliseconds limit) noexcept = 0;
    // Gives the device back to the system.
    virtual void release() noexcept = 0;
};

// While waiting for room or for the queue to drain, a device with modem
// lines has them looked at again this often: one that drops is noticed
// within this time, and its own limit runs from then.
inline constexpr std::chrono::milliseconds kSerialLineCheck{100};
// A queue that has not moved for this long while DSR and CTS are up belongs
// to a device that sends nothing (a pseudo-terminal nobody reads, an
// adapter gone): waiting for room ends in "Device timeout", and closing
// stops waiting. A real port at 300 bit/s moves a byte every 33 ms.
inline constexpr std::uint16_t kStalledQueueLimitMs = 30'000;

class SerialPort final : public OpenPort {
public:
    using LineOpener = std::function<std::unique_ptr<SerialLine>()>;

    // Reserves the queues ("Out of memory"), opens the line (the opener
    // throws "Device unavailable"), raises DTR and RTS and waits for DSR for
    // the opening time-out ("Device timeout", after dropping the lines and
    // giving the line back).
    static std::unique_ptr<SerialPort> open(const LineOpener& open_line, WaitClock& clock,
                                            const SerialSettings& settings = kSerialSettings);

    ~SerialPort() override;
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // Returns when the last byte has been handed to the line.
    void write_text(std::string_view text) override;
    // A carriage return alone.
    void write_line_end() override;
    // After the last write: lets the queue drain as closing does; the job
    // has then left the line whole. Throws FatalError "Device timeout"
    // where the queue cannot drain.
    void drain_sent();
    // After the last write: lets the queue drain as closing does, then
    // feeds what the line receives until the feed has all, the limit has
    // passed since the queue drained, or the line says it cannot read.
    // Throws FatalError "Device timeout" where the queue cannot drain.
    ListenEnd listen(const AnswerFeed& feed, std::chrono::milliseconds limit);
    // Drains the queue within the handshake limits, drops what is left when
    // one runs out, drops DTR and RTS and gives the line back. A drained
    // queue has already put its last byte on the wire: there is no pause.
    void close() noexcept override;

private:
    struct Queues {
        std::vector<std::uint8_t> receive;
        std::vector<std::uint8_t> transmit;
    };

    SerialPort(std::unique_ptr<Queues> queues, std::unique_ptr<SerialLine> line,
               WaitClock& clock, const SerialSettings& settings);

    void write_byte(std::uint8_t byte);
    // Waits until the queue is empty within the handshake limits; what is
    // still queued when one runs out is dropped (false).
    bool drain_queue() noexcept;
    // How long one wait for room or for the queue may block.
    std::chrono::milliseconds blocking_limit(std::chrono::milliseconds stall_left);

    std::unique_ptr<Queues> queues_;
    std::unique_ptr<SerialLine> line_;
    WaitClock& clock_;
    SerialSettings settings_;
};

}  // namespace qv
