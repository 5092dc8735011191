// What gives a held device back: its own line settings, exclusive use
// released, the modem lines dropped. A normal release runs it, and so does
// a way out that runs no destructors (a crash, a signal that ends the
// program), from the device's place on the way out's list
// (process/way_out.h).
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

// Records a change in `undo` (record changes it) and keeps it owed in the
// device's place on the list: call it before the change is made, so that
// no way out leaves the change made. A handler sees the record whole, before
// or after. `undo` stays where it is until given back.
void record_device_change(DeviceUndo& undo, void (*record)(DeviceUndo&)) noexcept;

// A normal release: runs the undo and only then takes it off the list, with
// the way out held off across both, so that it runs exactly once.
void give_device_back(DeviceUndo& undo) noexcept;

}  // namespace qv
