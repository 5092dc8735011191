// A pseudo-terminal whose master side is read all the time on a thread of
// its own, so that a program writing to the slave never waits on it: a
// printer that takes everything, or a screen nobody looks at.
#pragma once

#include <termios.h>

#include <atomic>
#include <cstddef>
#include <string>

#include "support/stoppable_thread.h"

namespace qv::test {

class DrainedPty {
public:
    // Raw, with the given window size. Throws std::runtime_error when the
    // host has no pseudo-terminals.
    explicit DrainedPty(int columns = 80, int rows = 25);
    ~DrainedPty();

    DrainedPty(const DrainedPty&) = delete;
    DrainedPty& operator=(const DrainedPty&) = delete;

    const std::string& slave_path() const { return slave_path_; }

    // How many bytes the slave side has been given so far.
    std::size_t received() const { return received_.load(); }

    // The terminal's modes as the slave side has them now.
    termios line_mode() const;

private:
    void drain() noexcept;
    void close_all() noexcept;

    int master_ = -1;
    // Held open so the terminal lives, with its modes, between programs.
    int slave_ = -1;
    std::string slave_path_;
    std::atomic<std::size_t> received_{0};
    StoppableThread drainer_;
};

}  // namespace qv::test
