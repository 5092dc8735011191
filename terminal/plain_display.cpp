#include "terminal/plain_display.h"

#include "terminal/terminal_session.h"

namespace qv {

void PlainDisplay::text_written(std::string_view bytes)
{
    for (char byte : bytes) {
        if (byte == '\n' || byte == '\r')
            pending_ += "\r\n";
        else
            pending_ += byte;
    }
}

void PlainDisplay::flush() noexcept
{
    // Writing the screen cannot fail: what output refuses is lost.
    write_fully(fd_, pending_);
    pending_.clear();
}

}  // namespace qv
