#include "process/device_undo.h"

#include <signal.h>
#include <sys/ioctl.h>

#include <atomic>

namespace qv {

namespace {

// A handler only reads the record while `armed` says it is whole.
volatile sig_atomic_t armed = 0;
DeviceUndo published;

}  // namespace

void undo_device(const DeviceUndo& undo) noexcept
{
    if (undo.fd < 0)
        return;
    if (undo.drop_modem_lines) {
        const int lines = TIOCM_DTR | TIOCM_RTS;
        ::ioctl(undo.fd, TIOCMBIC, &lines);
    }
    if (undo.restore_modes)
        ::tcsetattr(undo.fd, TCSANOW, &undo.modes);
    if (undo.release_exclusive)
        ::ioctl(undo.fd, TIOCNXCL);
}

void publish_device_undo(const DeviceUndo& undo) noexcept
{
    armed = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    published = undo;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    armed = 1;
}

void withdraw_device_undo() noexcept { armed = 0; }

void run_published_device_undo() noexcept
{
    if (!armed)
        return;
    armed = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    undo_device(published);
}

}  // namespace qv
