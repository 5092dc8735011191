// The whole program after start-up on any keys: menu keys, answers to its
// questions, Ctrl+C, Esc, the end of input, and printers that fail. It ends
// with a status from the documented set (the injected failure's code among
// them), every opened port is closed again and was the port the command
// line chose, nothing empty was sent, and the screen model holds.
//
// Input: one set-up byte (bit 0: redirected input; bits 1-2: the command
// line; bits 3-5: a failing printer), two bytes for the failure, then keys.
// Redirected, every byte is one key. From the keyboard, 0 and a key code is
// an extended key, 0xFE makes the next key come after a pause, 0xFF is
// Ctrl+Break, and every other byte is a character key.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_input.h"
#include "main/menu_loop.h"
#include "support/scripted_console.h"

namespace {

using qv::ErrorCode;
using qv::KeyPress;
using qv::PortName;
using qv::fuzz::require;

struct CommandLine {
    std::string_view text;
    PortName port;
};
constexpr std::array<CommandLine, 4> kCommandLines{{
    {"", PortName::Lpt1},
    {"M", PortName::Lpt1},
    {"2", PortName::Com2},
    {"/M /4", PortName::Com4},
}};

constexpr std::array<ErrorCode, 6> kDeviceFailures{
    ErrorCode::DeviceTimeout, ErrorCode::DeviceFault,      ErrorCode::OutOfPaper,
    ErrorCode::DeviceIoError, ErrorCode::DeviceUnavailable, ErrorCode::PermissionDenied,
};

bool documented_status(int status)
{
    switch (status) {
    case 0:
    case 5:
    case 6:
    case 7:
    case 24:
    case 25:
    case 27:
    case 57:
    case 62:
    case 68:
    case 70:
        return true;
    default:
        return false;
    }
}

void script_keys(qv::test::ScriptedKeys& keys, qv::fuzz::FuzzInput& in, bool redirected)
{
    if (redirected) {
        keys.redirect();
        keys.type(in.rest());
        return;
    }
    while (!in.empty()) {
        const std::uint8_t b = in.byte();
        if (b == 0)
            keys.press(KeyPress::extended(in.byte()));
        else if (b == 0xFE)
            keys.pause();
        else if (b == 0xFF)
            keys.press(KeyPress::ctrl_break());
        else
            keys.press(KeyPress::character(b));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    qv::fuzz::FuzzInput in(data, size);
    const std::uint8_t setup = in.byte();
    const bool redirected = setup & 1;
    const CommandLine& command_line = kCommandLines[(setup >> 1) & 3];
    const int failure = (setup >> 3) & 7;  // 0 and 7: a printer that works
    const std::size_t fail_after = in.byte();
    const ErrorCode fail_code = kDeviceFailures[in.byte() % kDeviceFailures.size()];

    qv::test::RecordingPorts ports;
    if (failure == 1)
        ports.fail_on_open(fail_code);
    else if (failure >= 2 && failure <= 6)
        ports.fail_after(fail_after, fail_code);

    qv::test::ScriptedKeys keys;
    script_keys(keys, in, redirected);
    qv::NullDisplay display;
    qv::Console console(display, keys);
    qv::test::RecordedOutput output(!redirected);

    const int status = qv::run_program(console, ports, output, command_line.text);

    const std::string outcome = "status " + std::to_string(status);
    require(documented_status(status), "the program ends with a documented status", outcome);
    // Keys alone can end it only with Esc, Ctrl+C or the end of input (0),
    // a point size too large (6) or input ending inside an answer (62).
    const bool printer_fails = failure >= 1 && failure <= 6;
    require(status == 0 || status == 6 || status == 62 || (printer_fails && status == static_cast<int>(fail_code)),
            "only a failing printer gives a device error, and its own", outcome);
    if (status != 0)
        require(!output.text.empty(), "a failure is reported", outcome);
    for (const auto& opening : ports.openings) {
        require(opening.closed, "every opened port is closed again", outcome);
        require(opening.port == command_line.port, "commands go to the port the command line chose", outcome);
        require(printer_fails || !opening.bytes.empty(), "nothing empty is sent", outcome);
    }
    const qv::CursorPosition cursor = console.model().cursor();
    require(cursor.row >= 1 && cursor.row <= qv::kScreenRows && cursor.column >= 1 &&
                cursor.column <= qv::kPastLastColumn,
            "the cursor stays on the screen", outcome);
    return 0;
}
