// The thread of a test's own server (a printer, an agent, a terminal's
// reader) that runs until the object that owns it goes: it polls stop_fd()
// beside its own descriptors and returns once that is readable.
#pragma once

#include <functional>
#include <thread>
#include <utility>

#include "support/pipe.h"

namespace qv::test {

class StoppableThread {
public:
    // Throws std::runtime_error when the host has no pipe to give.
    StoppableThread() = default;
    // Stops the thread first.
    ~StoppableThread() { stop(); }

    StoppableThread(const StoppableThread&) = delete;
    StoppableThread& operator=(const StoppableThread&) = delete;

    void start(std::function<void()> serve) { thread_ = std::thread(std::move(serve)); }
    // Readable once the thread is to stop.
    int stop_fd() const { return stop_.read_end(); }
    // Tells the thread to stop and waits until it has; the owner's
    // descriptors that it polls may be closed after this.
    void stop() noexcept;

private:
    Pipe stop_;
    std::thread thread_;
};

}  // namespace qv::test
