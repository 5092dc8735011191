// What gives a held serial device back: its own line settings, exclusive
// use released, the modem lines dropped. A normal release runs it, and so
// does a way out that runs no destructors (a crash, a signal that ends the
// program), from the copy the device keeps published for the handler.
#pragma once

#include <termios.h>

namespace qv {

struct DeviceUndo {
    int fd = -1;
    bool drop_modem_lines = false;  // DTR and RTS were raised
    bool restore_modes = false;     // the line settings were changed from `modes`
    termios modes{};
    bool release_exclusive = false;  // TIOCEXCL was set by us
};

// Undoes what `undo` records, newest first: lines, settings, exclusive use.
// The descriptor, and the flock that goes with it, stay the caller's to
// close. Async-signal-safe: ioctl(2) and tcsetattr(3) only.
void undo_device(const DeviceUndo& undo) noexcept;

// The one device a handler gives back; published after every change to the
// device, withdrawn before its normal release.
void publish_device_undo(const DeviceUndo& undo) noexcept;
void withdraw_device_undo() noexcept;
// Runs the published undo, once. For signal handlers.
void run_published_device_undo() noexcept;

}  // namespace qv
