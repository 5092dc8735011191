// One byte to a printer behind Linux's lp driver, which no test device is:
// its poll says ready at once however busy the printer is (lp has no poll
// method), a busy printer refuses writes, and LPGETSTATUS gives the status
// byte that names what is wrong. The driver and its time are simulated, so
// a wait of half a minute takes none.

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "devices/printer_device.h"
#include "port/device_errors.h"
#include "support/fatal_error_from.h"

namespace qv {
namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;

constexpr std::uint8_t kReady = kLpStatusSelected | kLpStatusNoError;
constexpr std::uint8_t kPaperOut = kLpStatusPaperOut | kLpStatusNoError;  // and off-line
constexpr std::uint8_t kFault = kLpStatusSelected;
constexpr std::uint8_t kOffLine = kLpStatusNoError;

struct LpScript {
    milliseconds busy_for{0};   // writes are refused until then
    int refusal = EAGAIN;       // the errno of a refused write
    std::optional<std::uint8_t> status{};  // LPGETSTATUS's byte; nothing: ENOTTY
    int poll_errno = 0;         // poll fails with this, where set
};

constexpr milliseconds kForEver{24h};

// Past this many writes of one byte the sender is spinning: the fake then
// ends the byte with a failure no case expects.
constexpr int kSpinningWrites = 5000;

class SimulatedLp final : public PrinterLine, public WaitClock {
public:
    explicit SimulatedLp(const LpScript& script) : script_(script) {}

    ssize_t write_byte(std::uint8_t byte) noexcept override
    {
        if (++writes_ > kSpinningWrites) {
            spun_ = true;
            errno = ENODEV;
            return -1;
        }
        if (elapsed_ < script_.busy_for) {
            errno = script_.refusal;
            return -1;
        }
        taken_ += static_cast<char>(byte);
        return 1;
    }
    int poll_for_room(int) noexcept override
    {
        if (script_.poll_errno) {
            errno = script_.poll_errno;
            return -1;
        }
        return 1;
    }
    int read_status(int& status) noexcept override
    {
        if (!script_.status) {
            errno = ENOTTY;
            return -1;
        }
        // The driver's int carries more than the byte.
        status = 0x1'00 | *script_.status;
        return 0;
    }

    TimePoint now() noexcept override { return TimePoint{} + elapsed_; }
    void sleep(milliseconds length) noexcept override { elapsed_ += length; }

    milliseconds elapsed() const { return std::chrono::duration_cast<milliseconds>(elapsed_); }
    const std::string& taken() const { return taken_; }
    bool spun() const { return spun_; }

private:
    LpScript script_;
    Duration elapsed_{};
    int writes_ = 0;
    bool spun_ = false;
    std::string taken_;
};

struct TakenCase {
    const char* name;
    LpScript script;
};

void PrintTo(const TakenCase& c, std::ostream* out) { *out << c.name; }

class BusyPrinter : public ::testing::TestWithParam<TakenCase> {};

TEST_P(BusyPrinter, IsWaitedForBySleepsWithoutSpinning)
{
    SimulatedLp lp(GetParam().script);
    send_printer_byte(lp, 'E', lp, kPrinterByteLimit);
    EXPECT_EQ(lp.taken(), "E");
    EXPECT_FALSE(lp.spun());
    EXPECT_GE(lp.elapsed(), GetParam().script.busy_for);
    // Slept in steps of 10 ms growing to 100: soon after it is free.
    EXPECT_LT(lp.elapsed(), GetParam().script.busy_for + 110ms);
}

INSTANTIATE_TEST_SUITE_P(
    Lp, BusyPrinter,
    ::testing::Values(TakenCase{"BusyForTenMilliseconds", {.busy_for = 10ms, .status = kReady}},
                      TakenCase{"BusyForTwentySeconds", {.busy_for = 20s, .status = kReady}},
                      // A driver whose poll refuses the descriptor is slept on too.
                      TakenCase{"PollRefused", {.busy_for = 10ms, .status = kReady, .poll_errno = EINVAL}}),
    [](const auto& info) { return std::string(info.param.name); });

struct FailureCase {
    const char* name;
    LpScript script;
    ErrorCode code;
    milliseconds after;  // the simulated time the failure takes
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

class FailingPrinter : public ::testing::TestWithParam<FailureCase> {};

TEST_P(FailingPrinter, IsNamedByItsStatusByte)
{
    SimulatedLp lp(GetParam().script);
    test::expect_port_failure(test::fatal_error_from([&] { send_printer_byte(lp, 'E', lp, kPrinterByteLimit); }),
                              GetParam().code);
    EXPECT_EQ(lp.taken(), "");
    EXPECT_FALSE(lp.spun());
    EXPECT_GE(lp.elapsed(), GetParam().after);
    EXPECT_LT(lp.elapsed(), GetParam().after + 110ms);
}

INSTANTIATE_TEST_SUITE_P(
    Lp, FailingPrinter,
    ::testing::Values(
        // Never free for the whole limit: the status says why.
        FailureCase{"BusyOutOfPaper", {.busy_for = kForEver, .status = kPaperOut}, ErrorCode::OutOfPaper,
                    kPrinterByteLimit},
        FailureCase{"BusyAtFault", {.busy_for = kForEver, .status = kFault}, ErrorCode::DeviceFault,
                    kPrinterByteLimit},
        FailureCase{"BusyOffLine", {.busy_for = kForEver, .status = kOffLine}, ErrorCode::DeviceTimeout,
                    kPrinterByteLimit},
        FailureCase{"BusyAndReady", {.busy_for = kForEver, .status = kReady}, ErrorCode::DeviceTimeout,
                    kPrinterByteLimit},
        FailureCase{"BusyWithoutStatus", {.busy_for = kForEver}, ErrorCode::DeviceTimeout, kPrinterByteLimit},
        // A write the driver fails at once (usblp's EIO): the status says why.
        FailureCase{"IoErrorOutOfPaper", {.busy_for = kForEver, .refusal = EIO, .status = kPaperOut},
                    ErrorCode::OutOfPaper, 0ms},
        FailureCase{"IoErrorAtFault", {.busy_for = kForEver, .refusal = EIO, .status = kFault},
                    ErrorCode::DeviceFault, 0ms},
        FailureCase{"IoErrorOffLine", {.busy_for = kForEver, .refusal = EIO, .status = kOffLine},
                    ErrorCode::DeviceTimeout, 0ms},
        FailureCase{"IoErrorReady", {.busy_for = kForEver, .refusal = EIO, .status = kReady},
                    ErrorCode::DeviceIoError, 0ms},
        FailureCase{"IoErrorWithoutStatus", {.busy_for = kForEver, .refusal = EIO}, ErrorCode::DeviceIoError, 0ms},
        // lp's own paper-out errno needs no status.
        FailureCase{"NoSpace", {.busy_for = kForEver, .refusal = ENOSPC, .status = kReady}, ErrorCode::OutOfPaper,
                    0ms}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qv
