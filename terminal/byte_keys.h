// Keys from a standard input that is no terminal: every byte is one key,
// 0 to 255 as itself, and the end of the input ends the program.
#pragma once

#include <optional>

#include "screen/key_source.h"

namespace qv {

class TerminalSession;

class ByteKeys final : public KeySource {
public:
    ByteKeys(int fd, TerminalSession& session) : fd_(fd), session_(session) {}

    // Reads the next byte, waiting for it; an interrupt (SIGINT) that came
    // meanwhile is a Ctrl+Break. Throws InputEnded at the end.
    std::optional<KeyPress> poll_key() override { return wait_key(); }
    KeyPress wait_key() override;
    // Redirected input has no keys typed ahead: every byte counts.
    void discard_typed_keys() override {}

private:
    int fd_;
    TerminalSession& session_;
    bool interrupted_ = false;
};

}  // namespace qv
