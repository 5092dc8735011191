// Real terminal emulators on a virtual X server of the test's own (Xvfb),
// driven by real key events (xdotool, through the XTEST extension): keys
// arrive at the program exactly as a user's would, with each emulator's
// own idea of what to send for them.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/host_calls.h"

namespace qv::test {

// A program run in the background, in a process group of its own, with
// its output thrown away; killed, with its group, on destruction.
class BackgroundProcess {
public:
    // keep_fd, when set, is the program's descriptor 3.
    BackgroundProcess(const std::vector<std::string>& command,
                      const std::vector<std::pair<std::string, std::string>>& environment, int keep_fd = -1);
    ~BackgroundProcess();
    BackgroundProcess(const BackgroundProcess&) = delete;
    BackgroundProcess& operator=(const BackgroundProcess&) = delete;

    pid_t pid() const { return pid_; }
    // Whether it has ended within the limit.
    bool wait_for_exit(std::chrono::milliseconds limit);

private:
    pid_t pid_ = -1;
    bool ended_ = false;
};

// Whether a program of that name is on the PATH.
bool installed(const std::string& program);

class VirtualX {
public:
    // Starts Xvfb on a free display; throws std::runtime_error when it
    // does not come up.
    VirtualX();

    // ":N", for DISPLAY.
    const std::string& display() const { return display_; }

    // Runs xdotool on this display; its output, or std::runtime_error.
    std::string xdotool(const std::vector<std::string>& arguments) const;

private:
    std::string display_;
    std::optional<BackgroundProcess> server_;
};

// How one emulator is started with a command to run in it.
struct Emulator {
    const char* name;
    const char* program;               // what must be installed
    std::vector<std::string> options;  // before the title and the command
    const char* title_option;
    const char* command_option;
};

// The real program in an emulator window on the virtual X server, its
// ports mapped as the environment says. It waits until the program has
// its terminal in raw mode, then has the window take the keyboard.
class EmulatorWindow {
public:
    // Throws std::runtime_error when the window or the program does not
    // come up.
    // The window's shell runs shell_before in the terminal just before the
    // program, and shell_after just after it, once the terminal is raw
    // and before what it sends is recorded; each runs in the directory
    // whose files hold what the shell records ($dir).
    EmulatorWindow(const VirtualX& x, const Emulator& emulator, std::vector<std::string> inner_command,
                   const std::vector<std::pair<std::string, std::string>>& environment,
                   const std::string& shell_before = {}, const std::string& shell_after = {});

    // Key names as xdotool knows them ("Delete", "ctrl+End", "alt+n").
    void press(const std::vector<std::string>& keys) const;
    // The program's exit status, once it has ended.
    std::optional<int> wait_for_exit(std::chrono::milliseconds limit = std::chrono::seconds(5));
    // After the program: what the terminal sends for the keys, once at
    // least count bytes have come (or two seconds have passed).
    std::string sent_after_exit(const std::vector<std::string>& keys, std::size_t count) const;
    // The same without a key: what the terminal sent unasked or to what
    // shell_after asked.
    std::string recorded_after_exit(std::size_t count) const;
    // A file of the shell's directory.
    std::string file(const std::string& name) const { return directory_.path() + "/" + name; }

private:
    const VirtualX& x_;
    TempDirectory directory_;
    std::optional<BackgroundProcess> emulator_;
    std::string window_;
};

}  // namespace qv::test
