// Standard output as a failure report sees it: plain bytes written past the
// console, so that the report reaches a redirected output too.
#pragma once

#include <string_view>

namespace qv {

class ReportOutput {
public:
    virtual ~ReportOutput() = default;
    // Returns 0 once the output has taken all of the bytes, else the errno
    // of the write it refused (a full disk, say).
    virtual int write_standard_output(std::string_view bytes) = 0;
    // Where what the standard output refused is said instead.
    virtual void write_standard_error(std::string_view bytes) = 0;
    // Standard input and standard output are both the terminal.
    virtual bool at_console() const = 0;
    virtual void pause_before_key_wait() = 0;
};

}  // namespace qv
