#include "process/device_undo.h"

#include <sys/ioctl.h>

#include "process/way_out.h"

namespace qv {

namespace {

void run_device_undo(const void* data) noexcept { undo_device(*static_cast<const DeviceUndo*>(data)); }

Undo device_entry(const DeviceUndo& undo) noexcept { return Undo{run_device_undo, &undo}; }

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

void record_device_change(DeviceUndo& undo, void (*record)(DeviceUndo&)) noexcept
{
    UndoListEdit edit;
    record(undo);
    edit.put(UndoSlot::Device, device_entry(undo));
}

void give_device_back(DeviceUndo& undo) noexcept
{
    UndoListEdit edit;
    if (edit.holds(UndoSlot::Device, &undo))
        edit.run_and_withdraw(UndoSlot::Device);
    else
        undo_device(undo);  // never recorded a change: nothing on the list
}

}  // namespace qv
