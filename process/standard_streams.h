// Standard input, output and error as the program expects to find them.
#pragma once

namespace qv {

// Opens /dev/null on each of descriptors 0, 1 and 2 that a launcher left
// closed, before the program opens anything of its own: otherwise its
// first descriptor (a pipe, a printer) would be taken for one of them.
// A closed input then reads as the end of input, and a closed output takes
// what is written and loses nothing at the printer. False when one of them
// could not be opened.
bool open_missing_standard_streams() noexcept;

}  // namespace qv
