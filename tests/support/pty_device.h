// A raw pseudo-terminal standing in for a printer: whatever is written to
// its slave side is read back unchanged from its master side.
#pragma once

#include <termios.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace qv::test {

// Both sides of a new pseudo-terminal, the caller's to close.
struct PtyPair {
    int master = -1;
    int slave = -1;
    std::string slave_path;
};
// The slave in the modes a new terminal starts with: echo, line editing,
// CR added to LF. Throws std::runtime_error, with nothing left open, when
// the host has no pseudo-terminals.
PtyPair open_pty();
// The slave raw: no CR added to LF, no echo, every byte as it is. Throws
// as open_pty does.
PtyPair open_raw_pty();

// Whether two sets of terminal modes are the same in every field a
// program can set: flags, control characters and line speeds.
bool same_modes(const termios& a, const termios& b);

// How the slave side starts: raw, or in the modes a new terminal has.
enum class PtyModes { Raw, AsNew };

class PtyDevice {
public:
    // Throws std::runtime_error when the host has no pseudo-terminals.
    explicit PtyDevice(PtyModes modes = PtyModes::Raw);
    ~PtyDevice();

    PtyDevice(const PtyDevice&) = delete;
    PtyDevice& operator=(const PtyDevice&) = delete;

    // The path a program opens as its printer.
    const std::string& slave_path() const { return slave_path_; }

    // Everything the slave side has been given and nobody has read yet:
    // reads until nothing more arrives for `quiet`.
    std::string read_all(std::chrono::milliseconds quiet = std::chrono::milliseconds(100));

    // Bytes from the printer: written to the master side, for the slave
    // side to read.
    void answer(std::string_view bytes);

    // Writes to the slave side until it takes no more, as a printer that
    // has stopped taking bytes; returns how many bytes it took.
    std::size_t fill();

    // The terminal's mode as the slave side has it now.
    termios line_mode() const;
    // Whether the terminal is set for exclusive use (TIOCEXCL).
    bool is_exclusive() const;
    // Whether a program without privileges can open the device now, as
    // a user in the device's group does: run as nobody when the test runs
    // as root, who opens an exclusive terminal all the same. The device is
    // made readable and writable for everyone first.
    bool opens_for_a_normal_user() const;

private:
    void close_all() noexcept;

    int master_ = -1;
    // Held open so the terminal keeps its raw settings and its data while
    // the program under test opens and closes the slave.
    int slave_ = -1;
    std::string slave_path_;
};

// Another program's hold on a device: its own open descriptor with an
// exclusive flock on it, as serial programs take one.
class HeldDevice {
public:
    // Throws std::runtime_error when the device cannot be opened or locked.
    explicit HeldDevice(const std::string& path);
    ~HeldDevice();

    HeldDevice(const HeldDevice&) = delete;
    HeldDevice& operator=(const HeldDevice&) = delete;

private:
    int fd_ = -1;
};

}  // namespace qv::test
