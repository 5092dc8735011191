// The serial port's handshake and queue against a simulated line and a
// simulated clock: time passes only while the port waits, so waits of ten
// seconds take no time at all.

#include "port/serial_port.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/fatal_error.h"
#include "port/printer_channel.h"
#include "support/fatal_error_from.h"

namespace qv {
namespace {

using test::expect_port_failure;
using test::fatal_error_from;

constexpr std::uint64_t kNever = std::numeric_limits<std::uint64_t>::max();
constexpr std::uint64_t kByteMs = 33;  // one byte on the wire at 300 bit/s

// A line that is up except in its down intervals [from, to) of simulated time.
struct LineScript {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> down;
    bool up_at(std::uint64_t ms) const
    {
        for (const auto& [from, to] : down)
            if (ms >= from && ms < to)
                return false;
        return true;
    }
    static LineScript never_up() { return {{{0, kNever}}}; }
    static LineScript down_from(std::uint64_t ms) { return {{{ms, kNever}}}; }
};

struct SimDevice;

// The time a simulated device lives in: its milliseconds, the clock's ticks
// starting at its first_tick.
class SimClock final : public WaitClock {
public:
    explicit SimClock(SimDevice& device) : device_(device) {}
    TimePoint now() noexcept override;
    void sleep(std::chrono::milliseconds length) noexcept override;

private:
    SimDevice& device_;
};

// A serial device with a printer behind it, and the time it lives in.
struct SimDevice {
    // Simulated time in ms; the clock's ticks start at first_tick.
    std::uint64_t ms = 0;
    std::uint32_t first_tick = 0;

    LineScript dsr, cts;
    // CTS goes down for this long after every byte handed over.
    std::uint64_t cts_pause_after_byte_ms = 0;
    std::uint64_t cts_paused_until = 0;
    // CTS goes down for good once this many bytes have been sent.
    std::optional<std::size_t> cts_drops_after_sent;

    std::deque<char> queue;
    std::size_t room = 4096;              // what the device's own buffer holds
    std::uint64_t refuse_until_ms = 0;    // the device takes nothing before this
    std::uint64_t byte_ms = kByteMs;      // kNever: the wire never moves
    std::uint64_t on_wire_ms = 0;
    std::string sent;

    bool dtr_rts = false;
    std::vector<bool> dtr_rts_changes;
    std::size_t queued_with_lines_dropped = 0;
    std::vector<std::size_t> waiting_at_drop;  // the queue when DTR and RTS dropped
    std::optional<std::uint64_t> output_dropped_at;
    std::size_t most_waiting_when_queued = 0;
    bool has_lines = true;  // false: a device without modem-control lines
    int wakeups = 0;        // waits that ended, one way or the other
    int opened = 0;
    int released = 0;
    // The printer's answers, one byte every byte_ms from answer_after_ms
    // after the last byte of ours left the wire; nullopt: a line whose
    // reads are refused.
    std::optional<std::string> answers;
    std::uint64_t answer_after_ms = 0;
    std::optional<std::uint64_t> last_sent_at;
    std::size_t answered = 0;
    SimClock clock{*this};
    std::size_t answers_arrived() const
    {
        if (!answers || !last_sent_at || ms < *last_sent_at + answer_after_ms)
            return 0;
        return std::min<std::size_t>(answers->size(), (ms - *last_sent_at - answer_after_ms) / byte_ms + 1);
    }

    std::uint32_t ticks() const
    {
        return static_cast<std::uint32_t>((first_tick + ms / kTickMilliseconds) % kTicksPerDay);
    }
    bool dsr_up() const { return dsr.up_at(ms); }
    bool cts_up() const
    {
        const bool dropped = cts_drops_after_sent && sent.size() >= *cts_drops_after_sent;
        return cts.up_at(ms) && ms >= cts_paused_until && !dropped;
    }

    // The background sending: one byte at a time, held back while CTS or DSR is down.
    void advance(std::uint64_t length)
    {
        for (std::uint64_t i = 0; i < length; ++i) {
            ++ms;
            if (queue.empty() || !dsr_up() || !cts_up() || byte_ms == kNever)
                continue;
            if (++on_wire_ms >= byte_ms) {
                sent += queue.front();
                queue.pop_front();
                on_wire_ms = 0;
                if (queue.empty())
                    last_sent_at = ms;
            }
        }
    }
};

class SimLine final : public SerialLine {
public:
    explicit SimLine(SimDevice& device) : device_(device) { ++device_.opened; }

    ModemLines modem_lines() noexcept override { return {device_.dsr_up(), device_.cts_up()}; }
    void set_dtr_rts(bool up) noexcept override
    {
        if (!up)
            device_.waiting_at_drop.push_back(device_.queue.size());
        device_.dtr_rts = up;
        device_.dtr_rts_changes.push_back(up);
    }
    std::size_t output_waiting() noexcept override { return device_.queue.size(); }
    bool queue_byte(std::uint8_t byte) override
    {
        if (device_.ms < device_.refuse_until_ms || device_.queue.size() >= device_.room)
            return false;
        if (!device_.dtr_rts)
            ++device_.queued_with_lines_dropped;
        device_.most_waiting_when_queued = std::max(device_.most_waiting_when_queued, device_.queue.size());
        device_.queue.push_back(static_cast<char>(byte));
        if (device_.cts_pause_after_byte_ms)
            device_.cts_paused_until = device_.ms + device_.cts_pause_after_byte_ms;
        return true;
    }
    void drop_output() noexcept override
    {
        device_.queue.clear();
        device_.output_dropped_at = device_.ms;
    }
    bool has_modem_lines() noexcept override { return device_.has_lines; }
    void wait_for_line_change(std::chrono::milliseconds limit) noexcept override
    {
        const ModemLines before = modem_lines();
        wait_until(limit, [&] {
            const ModemLines now = modem_lines();
            return now.dsr != before.dsr || now.cts != before.cts;
        });
    }
    void wait_for_room(std::size_t below, std::chrono::milliseconds limit) noexcept override
    {
        wait_until(limit, [&] {
            return device_.ms >= device_.refuse_until_ms && device_.queue.size() < std::min(below, device_.room);
        });
    }
    bool drain(std::chrono::milliseconds limit) noexcept override
    {
        return wait_until(limit, [&] { return device_.queue.empty(); });
    }
    void wait_for_received(std::chrono::milliseconds limit) noexcept override
    {
        wait_until(limit, [&] { return !device_.answers || device_.answers_arrived() > device_.answered; });
    }
    LineRead read_received(std::span<char> buffer) noexcept override
    {
        if (!device_.answers)
            return {0, true};
        const std::size_t count = std::min(buffer.size(), device_.answers_arrived() - device_.answered);
        std::copy_n(device_.answers->begin() + static_cast<std::ptrdiff_t>(device_.answered), count, buffer.begin());
        device_.answered += count;
        return {count, false};
    }
    void release() noexcept override { ++device_.released; }

private:
    // Lets simulated time pass, a millisecond at a time, until the
    // condition holds or the limit has passed; counts the wake-up.
    template <typename Condition>
    bool wait_until(std::chrono::milliseconds limit, Condition condition)
    {
        ++device_.wakeups;
        for (std::int64_t left = limit.count(); !condition(); --left) {
            if (left <= 0)
                return false;
            device_.advance(1);
        }
        return true;
    }

    SimDevice& device_;
};

WaitClock::TimePoint SimClock::now() noexcept
{
    const std::chrono::milliseconds since_midnight(device_.first_tick * std::uint64_t{kTickMilliseconds} + device_.ms);
    return TimePoint(since_midnight);
}

void SimClock::sleep(std::chrono::milliseconds length) noexcept
{
    device_.advance(static_cast<std::uint64_t>(length.count()));
}

std::unique_ptr<SerialPort> open_sim_port(SimDevice& device)
{
    return SerialPort::open([&] { return std::make_unique<SimLine>(device); },
                            device.clock);
}

class SimPorts final : public PortOpener {
public:
    explicit SimPorts(SimDevice& device) : device_(device) {}
    std::unique_ptr<OpenPort> open(PortName) override { return open_sim_port(device_); }

private:
    SimDevice& device_;
};

std::uint32_t ticks_between(std::uint32_t start, std::uint32_t now)
{
    return now >= start ? now - start : now + kTicksPerDay - start;
}

// What a listening port fed, and when the first and the last byte came.
struct Heard {
    std::string bytes;
    std::optional<std::uint64_t> first_ms;
    std::uint64_t last_ms = 0;
};

ListenEnd listen_on(SimDevice& device, std::size_t wanted, Heard& heard)
{
    const auto port = open_sim_port(device);
    port->write_text("@PJL INFO ID");
    const ListenEnd end = port->listen(
        [&](std::string_view bytes) {
            heard.bytes += bytes;
            heard.first_ms = heard.first_ms.value_or(device.ms);
            heard.last_ms = device.ms;
            return heard.bytes.size() >= wanted;
        },
        kAnswerLimit);
    port->close();
    return end;
}

TEST(SerialAnswers, AnswersAtThreeHundredBitsComeAfterTheJobHasLeftTheLine)
{
    SimDevice device;
    device.answers = std::string(30, 'a');  // about a second on the wire
    Heard heard;
    EXPECT_EQ(listen_on(device, 30, heard), ListenEnd::Complete);
    EXPECT_EQ(heard.bytes, *device.answers);
    EXPECT_EQ(device.sent, "@PJL INFO ID");
    ASSERT_TRUE(device.last_sent_at && heard.first_ms);
    EXPECT_GE(*heard.first_ms, *device.last_sent_at);
    EXPECT_EQ(device.released, 1);
}

TEST(SerialAnswers, TenSecondsCountFromTheLastByteSentAndHoldForAStreamThatNeverEnds)
{
    for (const std::size_t answer_bytes : {std::size_t{0}, std::size_t{2000}}) {
        SCOPED_TRACE(answer_bytes);
        SimDevice device;
        device.answers = std::string(answer_bytes, 'x');
        device.answer_after_ms = 500;
        Heard heard;
        EXPECT_EQ(listen_on(device, kNever, heard), ListenEnd::Silent);
        ASSERT_TRUE(device.last_sent_at);
        const std::uint64_t waited = device.ms - *device.last_sent_at;
        EXPECT_GE(waited, 10'000u);
        EXPECT_LT(waited, 10'000u + 2 * kTickMilliseconds + 200);  // the close's own pause included
        EXPECT_LT(heard.bytes.size(), answer_bytes + 1);
        if (answer_bytes) {
            EXPECT_LE(heard.last_ms - *device.last_sent_at, 10'000u);
        }
    }
}

TEST(SerialAnswers, LineWhoseReadsAreRefusedCannotRead)
{
    SimDevice device;
    Heard heard;
    EXPECT_EQ(listen_on(device, 1, heard), ListenEnd::CannotRead);
    EXPECT_EQ(device.sent, "@PJL INFO ID");
}

// A job that cannot leave the line whole has not been sent: no wait for
// answers to it, and no "sent" reported for it.
TEST(SerialAnswers, JobThatCannotLeaveTheLineIsADeviceTimeout)
{
    SimDevice device;
    device.cts_drops_after_sent = 3;
    device.answers = std::string("@PJL");
    const auto port = open_sim_port(device);
    port->write_text("@PJL INFO ID");
    bool fed = false;
    expect_port_failure(fatal_error_from([&] { port->listen([&](std::string_view) { return fed = true; }, kAnswerLimit); }),
                        ErrorCode::DeviceTimeout);
    EXPECT_FALSE(fed);
    EXPECT_EQ(device.sent, "@PJ");
    EXPECT_TRUE(device.output_dropped_at);
    port->close();
    EXPECT_EQ(device.released, 1);
}

struct ElapsedCase {
    std::uint32_t start;
    std::uint32_t now;
    std::uint16_t ms;
};

TEST(HandshakeElapsed, TicksOfFiftyFiveMsHeldAt65535AndCountedPastMidnight)
{
    const ElapsedCase cases[] = {
        {0, 0, 0},
        {0, 1, 55},
        {0, 18, 990},   // still short of 1000 ms
        {0, 19, 1045},  // the 1000 ms limit is reached
        {0, 181, 9955},
        {0, 182, 10010},  // the 10000 ms limit is reached
        {0, 1191, 65505},
        {0, 1192, 65535},  // held
        {0, 100'000, 65535},
        {kTicksPerDay - 1, 0, 55},
        {kTicksPerDay - 10, 9, 1045},
        {kTicksPerDay - 100, kTicksPerDay - 1, 5445},
        {12345, 12345 + 19, 1045},
    };
    for (const ElapsedCase& c : cases)
        EXPECT_EQ(handshake_elapsed_ms(c.start, c.now), c.ms) << c.start << " to " << c.now;
}

TEST(SerialSettings, OpeningLimitIsTenTimesTheLargerOfCdAndDsr)
{
    EXPECT_EQ(kSerialSettings.open_timeout_ms(), 10000);
    SerialSettings settings;
    settings.cd_timeout_ms = 1500;
    EXPECT_EQ(settings.open_timeout_ms(), 15000);
    settings.dsr_timeout_ms = 9000;
    EXPECT_EQ(settings.open_timeout_ms(), 65535);
}

// DSR never comes, whatever the time of day: exactly 182 ticks, midnight or not.
class DsrNeverUp : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(DsrNeverUp, OpeningTimesOutAfter182TicksWithNothingSent)
{
    SimDevice device;
    device.first_tick = GetParam();
    device.dsr = LineScript::never_up();
    const std::uint32_t start = device.ticks();

    expect_port_failure(fatal_error_from([&] { open_sim_port(device); }), ErrorCode::DeviceTimeout);
    EXPECT_EQ(ticks_between(start, device.ticks()), 182u);
    EXPECT_EQ(device.sent, "");
    EXPECT_TRUE(device.queue.empty());
    EXPECT_EQ(device.dtr_rts_changes, (std::vector<bool>{true, false}));
    EXPECT_EQ(device.opened, 1);
    EXPECT_EQ(device.released, 1);
}

INSTANTIATE_TEST_SUITE_P(TimeOfDay, DsrNeverUp,
                         ::testing::Values(0u, 1000u, kTicksPerDay - 1, kTicksPerDay - 5, kTicksPerDay - 182,
                                           kTicksPerDay - 183));

TEST(SerialOpening, DsrComingUpBeforeTheLimitOpens)
{
    SimDevice device;
    device.dsr = {{{0, 181 * 55}}};
    SimPorts ports(device);
    send_command(ports, PortName::Com1, "E", false);
    EXPECT_EQ(device.sent, "E\r");
    EXPECT_EQ(device.released, 1);
}

TEST(SerialOpening, CtsIsNotWaitedForAtOpening)
{
    SimDevice device;
    device.cts = LineScript::never_up();
    const auto port = open_sim_port(device);
    EXPECT_EQ(device.ticks(), 0u);
    EXPECT_TRUE(device.dtr_rts);
}

TEST(SerialHandshake, CtsNeverUpTimesOutBeforeTheFirstByteAfter19Ticks)
{
    SimDevice device;
    device.cts = LineScript::never_up();
    auto port = open_sim_port(device);
    const std::uint32_t start = device.ticks();
    expect_port_failure(fatal_error_from([&] { port->write_text("\x1B&l0O"); }), ErrorCode::DeviceTimeout);
    EXPECT_EQ(ticks_between(start, device.ticks()), 19u);
    port.reset();
    EXPECT_EQ(device.sent, "");
    EXPECT_EQ(device.queued_with_lines_dropped, 0u);
    EXPECT_FALSE(device.dtr_rts);
    EXPECT_EQ(device.released, 1);
}

TEST(SerialHandshake, DsrDroppingAfterOpeningTimesOutAfter19Ticks)
{
    SimDevice device;
    device.dsr = LineScript::down_from(1);
    auto port = open_sim_port(device);
    device.advance(1);
    const std::uint32_t start = device.ticks();
    expect_port_failure(fatal_error_from([&] { port->write_line_end(); }), ErrorCode::DeviceTimeout);
    EXPECT_EQ(ticks_between(start, device.ticks()), 19u);
}

TEST(SerialHandshake, CtsBackJustBeforeTheLimitLetsTheByteGo)
{
    SimDevice device;
    device.cts = {{{0, 18 * 55 + 50}}};
    SimPorts ports(device);
    EXPECT_EQ(fatal_error_from([&] { send_command(ports, PortName::Com2, "E", false); }), std::nullopt);
    EXPECT_EQ(device.sent, "E\r");
}

TEST(SerialHandshake, EveryByteWaitsWithItsOwnClock)
{
    // CTS is down for 950 ms after every byte: never one limit's worth at
    // once, many of them in all.
    SimDevice device;
    device.cts_pause_after_byte_ms = 950;
    SimPorts ports(device);
    EXPECT_EQ(fatal_error_from([&] { send_command(ports, PortName::Com1, "\x1B&l0O", false); }), std::nullopt);
    EXPECT_EQ(device.sent, "\x1B&l0O\r");
    EXPECT_GT(device.ms, 5 * 950u);
}

TEST(SerialHandshake, MidnightDuringAWaitCountsOn)
{
    SimDevice device;
    device.first_tick = kTicksPerDay - 3;
    device.cts = LineScript::never_up();
    auto port = open_sim_port(device);
    expect_port_failure(fatal_error_from([&] { port->write_text("E"); }), ErrorCode::DeviceTimeout);
    EXPECT_EQ(device.ticks(), 16u);  // 3 ticks before midnight and 16 after
}

TEST(SerialQueue, WriteReturnsOnceTheLastByteIsQueuedAndCloseDrainsIt)
{
    SimDevice device;
    auto port = open_sim_port(device);
    const std::string text(20, 'x');
    port->write_text(text);
    EXPECT_EQ(device.queue.size(), 20u);
    EXPECT_EQ(device.sent, "");
    port->close();
    EXPECT_EQ(device.sent, text);
    EXPECT_EQ(device.waiting_at_drop, (std::vector<std::size_t>{0}));
    EXPECT_FALSE(device.output_dropped_at);
    EXPECT_EQ(device.released, 1);
}

TEST(SerialQueue, FullQueueWaitsForRoom)
{
    SimDevice device;
    auto port = open_sim_port(device);
    device.queue.assign(512, 'x');
    port->write_text("E");
    // Queued only once the printer had taken one of the 512.
    EXPECT_EQ(device.most_waiting_when_queued, 511u);
    EXPECT_EQ(device.queue.back(), 'E');
    EXPECT_GE(device.ms, kByteMs);
}

TEST(SerialQueue, FullQueueLooksAtTheLinesWhileWaitingForRoom)
{
    SimDevice device;
    device.cts = LineScript::down_from(10);
    auto port = open_sim_port(device);
    device.queue.assign(512, 'x');
    expect_port_failure(fatal_error_from([&] { port->write_text("E"); }), ErrorCode::DeviceTimeout);
    // CTS went down at 10 ms; the wait for room looked again at 100 ms,
    // inside tick 1, and CTS's own wait of 19 ticks ran from there.
    EXPECT_EQ(device.ticks(), kSerialLineCheck.count() / kTickMilliseconds + 19u);
    EXPECT_EQ(device.queue.size(), 512u);
}

TEST(SerialQueue, DeviceWithoutRoomIsWaitedFor)
{
    SimDevice device;
    device.refuse_until_ms = 3000;
    SimPorts ports(device);
    send_command(ports, PortName::Com1, "E", false);
    EXPECT_EQ(device.sent, "E\r");
}

TEST(SerialQueue, DeviceThatNeverTakesAByteTimesOut)
{
    SimDevice device;
    device.refuse_until_ms = kNever;
    auto port = open_sim_port(device);
    expect_port_failure(fatal_error_from([&] { port->write_text("E"); }), ErrorCode::DeviceTimeout);
    EXPECT_GE(device.ms, kStalledQueueLimitMs);
    EXPECT_LT(device.ms, kStalledQueueLimitMs + 100u);
}

TEST(SerialClosing, CtsDroppingWhileTheQueueDrainsEndsTheCloseQuietly)
{
    SimDevice device;
    device.cts_drops_after_sent = 3;
    SimPorts ports(device);
    EXPECT_EQ(fatal_error_from([&] { send_command(ports, PortName::Com3, "0123456789", false); }), std::nullopt);
    EXPECT_EQ(device.sent, "012");
    ASSERT_TRUE(device.output_dropped_at);
    // CTS went down when the third byte left, at 3 bytes' time.
    EXPECT_EQ(ticks_between(static_cast<std::uint32_t>(3 * kByteMs / 55),
                            static_cast<std::uint32_t>(*device.output_dropped_at / 55)),
              19u);
    EXPECT_TRUE(device.queue.empty());
    EXPECT_FALSE(device.dtr_rts);
    EXPECT_EQ(device.released, 1);
}

TEST(SerialClosing, QueueThatNeverMovesIsDroppedAtTheStallLimit)
{
    SimDevice device;
    device.byte_ms = kNever;
    auto port = open_sim_port(device);
    port->write_text("E");
    port->close();
    ASSERT_TRUE(device.output_dropped_at);
    EXPECT_GE(*device.output_dropped_at, kStalledQueueLimitMs);
    EXPECT_EQ(device.released, 1);
}

TEST(SerialClosing, FailedWriteStillSendsWhatWasQueuedBeforeIt)
{
    // The device holds two bytes. CTS goes away for longer than its limit
    // while the eject's line end waits for room: that byte fails, and the
    // two bytes queued before it still go out once CTS is back, at closing.
    SimDevice device;
    device.room = 2;
    device.byte_ms = 10;
    device.cts = {{{25, 1200}}};
    SimPorts ports(device);
    expect_port_failure(fatal_error_from([&] { send_command(ports, PortName::Com1, "ab", true); }),
                        ErrorCode::DeviceTimeout);
    EXPECT_EQ(device.sent, "ab\r\f");
    EXPECT_FALSE(device.output_dropped_at);
    EXPECT_EQ(device.released, 1);
}

// Waits block until something changes: a port that cannot go on wakes
// seldom, whatever holds it up. Counted on the simulated clock.
struct StallCase {
    const char* name;
    void (*set_up)(SimDevice&);
    bool fails;  // the write ends in "Device timeout"; else it is the close that waits
};

class StalledPort : public ::testing::TestWithParam<StallCase> {};

TEST_P(StalledPort, WakesFewerThanTwentyTimesASecond)
{
    SimDevice device;
    GetParam().set_up(device);
    auto port = open_sim_port(device);
    const int wakeups_before = device.wakeups;
    const std::uint64_t start = device.ms;
    const auto failure = fatal_error_from([&] { port->write_text("E"); });
    port->close();
    EXPECT_EQ(failure.has_value(), GetParam().fails);
    const std::uint64_t waited = device.ms - start;
    ASSERT_GE(waited, 1000u) << "the port did not wait";
    EXPECT_LT((device.wakeups - wakeups_before) * 1000.0 / static_cast<double>(waited), 20.0)
        << device.wakeups - wakeups_before << " wake-ups in " << waited << " ms";
}

INSTANTIATE_TEST_SUITE_P(
    Waits, StalledPort,
    ::testing::Values(
        StallCase{"CtsNeverUp", [](SimDevice& d) { d.cts = LineScript::never_up(); }, true},
        StallCase{"DeviceTakesNothingWithLinesUp", [](SimDevice& d) { d.refuse_until_ms = kNever; }, true},
        StallCase{"DeviceWithoutModemLinesTakesNothing",
                  [](SimDevice& d) {
                      d.has_lines = false;
                      d.refuse_until_ms = kNever;
                  },
                  true},
        StallCase{"QueueNeverDrains", [](SimDevice& d) { d.byte_ms = kNever; }, false},
        StallCase{"QueueNeverDrainsWithoutModemLines",
                  [](SimDevice& d) {
                      d.has_lines = false;
                      d.byte_ms = kNever;
                  },
                  false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SerialClosing, EmptyQueueClosesWithoutAPause)
{
    SimDevice device;
    device.byte_ms = 1;
    auto port = open_sim_port(device);
    port->write_text("E");
    device.advance(10);
    ASSERT_TRUE(device.queue.empty());
    const std::uint64_t before = device.ms;
    port->close();
    EXPECT_EQ(device.ms, before);
    EXPECT_EQ(device.sent, "E");
    EXPECT_FALSE(device.dtr_rts);
}

struct BytesCase {
    std::string command;
    bool eject;
    std::string sent;
};

TEST(SerialByteRule, CarriageReturnAloneEndsTheLineAndEveryByteGoesUnchanged)
{
    const BytesCase cases[] = {
        {"\x1B&l0O", false, {27, 38, 108, 48, 79, 13}},
        {"Please support the Shareware concept!", true, "Please support the Shareware concept!\r\f\r"},
        // No line feed after a carriage return, no breaks after 80 or 255.
        {"a\rb\nc", false, "a\rb\nc\r"},
        {std::string(300, 'x'), false, std::string(300, 'x') + "\r"},
        {"\x80\xFF\x1A", false, "\x80\xFF\x1A\r"},
    };
    for (const BytesCase& c : cases) {
        SimDevice device;
        device.byte_ms = 1;
        SimPorts ports(device);
        send_command(ports, PortName::Com4, c.command, c.eject);
        EXPECT_EQ(device.sent, c.sent);
    }
}

TEST(SerialLines, DtrAndRtsAreUpOnlyWhileACommandIsSent)
{
    SimDevice device;
    SimPorts ports(device);
    send_command(ports, PortName::Com2, "\x1B&l0O", false);
    EXPECT_FALSE(device.dtr_rts);
    send_command(ports, PortName::Com2, "\x1B" "E", false);
    EXPECT_FALSE(device.dtr_rts);
    EXPECT_EQ(device.dtr_rts_changes, (std::vector<bool>{true, false, true, false}));
    EXPECT_EQ(device.queued_with_lines_dropped, 0u);
    // Dropped only after everything had left.
    EXPECT_EQ(device.waiting_at_drop, (std::vector<std::size_t>{0, 0}));
    EXPECT_EQ(device.sent, "\x1B&l0O\r\x1B" "E\r");
    EXPECT_EQ(device.opened, 2);
    EXPECT_EQ(device.released, 2);
}

}  // namespace
}  // namespace qv
