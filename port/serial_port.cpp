#include "port/serial_port.h"

#include <algorithm>
#include <new>

#include "base/fatal_error.h"

namespace qv {

namespace {

// Which lines a wait watches, each with its own limit; 0 is not watched.
// CD is never watched: its limit is 0.
struct Watch {
    std::uint16_t dsr_ms;
    std::uint16_t cts_ms;
};

constexpr Watch opening_watch(const SerialSettings& settings) { return {settings.open_timeout_ms(), 0}; }

constexpr Watch byte_watch(const SerialSettings& settings)
{
    return {settings.dsr_timeout_ms, settings.cts_timeout_ms};
}

[[noreturn]] void device_timeout() { port_failed(ErrorCode::DeviceTimeout); }

// True as soon as every watched line is up; false once a watched line that
// is down has reached its limit. Each wait has its own clock.
bool wait_for_lines(SerialLine& line, WaitClock& clock, Watch watch)
{
    const std::uint32_t start = clock_ticks(clock);
    for (;;) {
        const ModemLines lines = line.modem_lines();
        const bool dsr_down = watch.dsr_ms != 0 && !lines.dsr;
        const bool cts_down = watch.cts_ms != 0 && !lines.cts;
        if (!dsr_down && !cts_down)
            return true;
        const std::uint16_t elapsed = handshake_elapsed_ms(start, clock_ticks(clock));
        if ((dsr_down && elapsed >= watch.dsr_ms) || (cts_down && elapsed >= watch.cts_ms))
            return false;
        // Until a line changes or the nearer limit: the clock counts whole
        // ticks, so a wait that wakes just short of the limit waits again.
        const std::uint16_t dsr_left = dsr_down ? watch.dsr_ms - elapsed : 0xFFFF;
        const std::uint16_t cts_left = cts_down ? watch.cts_ms - elapsed : 0xFFFF;
        line.wait_for_line_change(std::chrono::milliseconds(std::min(dsr_left, cts_left)));
    }
}

// Whether the device's queue still moves: it has to shrink now and then.
class QueueProgress {
public:
    QueueProgress(WaitClock& clock, std::size_t waiting)
        : clock_(clock), waiting_(waiting), since_(clock_ticks(clock))
    {
    }

    bool stalled(std::size_t waiting)
    {
        if (waiting < waiting_) {
            waiting_ = waiting;
            since_ = clock_ticks(clock_);
            return false;
        }
        waiting_ = waiting;
        return handshake_elapsed_ms(since_, clock_ticks(clock_)) >= kStalledQueueLimitMs;
    }

    // Until the stall limit, at least 1 ms: the clock counts whole ticks.
    std::chrono::milliseconds left()
    {
        const std::uint16_t elapsed = handshake_elapsed_ms(since_, clock_ticks(clock_));
        return std::chrono::milliseconds(elapsed >= kStalledQueueLimitMs ? 1 : kStalledQueueLimitMs - elapsed);
    }

private:
    WaitClock& clock_;
    std::size_t waiting_;
    std::uint32_t since_;
};

}  // namespace

std::uint16_t handshake_elapsed_ms(std::uint32_t start, std::uint32_t now)
{
    // Past midnight the count starts again from 0: the day's ticks count on.
    const std::uint64_t ticks = now >= start ? now - start : std::uint64_t{now} + kTicksPerDay - start;
    const std::uint64_t ms = ticks * kTickMilliseconds;
    return static_cast<std::uint16_t>(ms > 65535 ? 65535 : ms);
}

std::uint32_t ticks_after(std::chrono::nanoseconds running)
{
    const auto ticks = running / std::chrono::milliseconds(kTickMilliseconds);
    return static_cast<std::uint32_t>(ticks % kTicksPerDay);
}

std::unique_ptr<SerialPort> SerialPort::open(const LineOpener& open_line, WaitClock& clock,
                                             const SerialSettings& settings)
{
    // The device's own queues do the work; the port's are reserved all the
    // same, so that a port without room for them fails before it touches
    // the line.
    std::unique_ptr<Queues> queues;
    try {
        queues = std::make_unique<Queues>();
        queues->receive.reserve(settings.receive_queue);
        queues->transmit.reserve(settings.transmit_queue);
    } catch (const std::bad_alloc&) {
        port_failed(ErrorCode::OutOfMemory);
    }

    std::unique_ptr<SerialLine> line = open_line();
    line->set_dtr_rts(true);
    if (!wait_for_lines(*line, clock, opening_watch(settings))) {
        line->set_dtr_rts(false);
        line->release();
        device_timeout();
    }
    return std::unique_ptr<SerialPort>(
        new SerialPort(std::move(queues), std::move(line), clock, settings));
}

SerialPort::SerialPort(std::unique_ptr<Queues> queues, std::unique_ptr<SerialLine> line,
                       WaitClock& clock, const SerialSettings& settings)
    : queues_(std::move(queues)), line_(std::move(line)), clock_(clock), settings_(settings)
{
}

SerialPort::~SerialPort() { close(); }

void SerialPort::write_text(std::string_view text)
{
    // A width of 255 is no width: the text goes out without breaks.
    for (char c : text)
        write_byte(static_cast<std::uint8_t>(c));
}

void SerialPort::write_line_end() { write_byte(13); }

void SerialPort::write_byte(std::uint8_t byte)
{
    QueueProgress progress(clock_, line_->output_waiting());
    for (;;) {
        if (!wait_for_lines(*line_, clock_, byte_watch(settings_)))
            device_timeout();
        const std::size_t waiting = line_->output_waiting();
        if (waiting < settings_.transmit_queue && line_->queue_byte(byte))
            return;
        if (progress.stalled(waiting))
            device_timeout();
        line_->wait_for_room(settings_.transmit_queue, blocking_limit(progress.left()));
    }
}

void SerialPort::drain_sent()
{
    // A job that cannot leave the line whole has failed to send.
    if (line_ && !drain_queue())
        device_timeout();
}

ListenEnd SerialPort::listen(const AnswerFeed& feed, std::chrono::milliseconds limit)
{
    if (!line_)
        return ListenEnd::CannotRead;
    // The answers' time starts when the job has left the line.
    drain_sent();
    return listen_for_answers(*line_, feed, clock_, limit);
}

std::chrono::milliseconds SerialPort::blocking_limit(std::chrono::milliseconds stall_left)
{
    return line_->has_modem_lines() ? std::min(stall_left, kSerialLineCheck) : stall_left;
}

void SerialPort::close() noexcept
{
    if (!line_)
        return;
    // A drained queue has put its last byte on the wire: no pause.
    drain_queue();
    line_->set_dtr_rts(false);
    line_->release();
    line_.reset();
    queues_.reset();
}

bool SerialPort::drain_queue() noexcept
{
    // No end-of-file mark: what is queued drains, and nothing is added.
    QueueProgress progress(clock_, line_->output_waiting());
    while (!line_->drain(blocking_limit(progress.left()))) {
        if (!wait_for_lines(*line_, clock_, byte_watch(settings_)) || progress.stalled(line_->output_waiting())) {
            line_->drop_output();
            return false;
        }
    }
    return true;
}

}  // namespace qv
