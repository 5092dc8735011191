// Opening a printer or serial device by its path: only a character device
// is ever opened, and nothing is created, truncated or written on the way.
#pragma once

#include <string>

namespace qv {

// Opens the character device at path with the access mode in flags and
// returns its descriptor: never as a controlling terminal, and without
// blocking, so that a printer that takes nothing cannot hang us and a serial
// port never waits for carrier. Throws FatalError "Device unavailable" for a missing path,
// anything that is not a character device, and an open the host refuses.
int open_character_device(const std::string& path, int flags);

}  // namespace qv
