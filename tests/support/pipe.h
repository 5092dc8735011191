// A pipe whose ends close with it, or one at a time before: standard
// streams that are no terminal, for a program or for the code under test.
#pragma once

#include <string>
#include <string_view>

namespace qv::test {

class Pipe {
public:
    // Both ends close on exec. Throws std::runtime_error when the host has
    // no pipe to give.
    Pipe();
    ~Pipe();
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    // -1 once closed.
    int read_end() const { return read_; }
    int write_end() const { return write_; }
    void close_read();
    void close_write();

    // Writes all of the bytes, failing the test when the pipe takes fewer.
    void put(std::string_view bytes) const;
    // Whatever is in the pipe now, without waiting for more.
    std::string take() const;

private:
    int read_ = -1;
    int write_ = -1;
};

}  // namespace qv::test
