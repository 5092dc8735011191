// The display when standard output is no terminal: the text written, as
// plain code page 437 bytes, each line end as CR LF. Clearing, colours and
// cursor moves draw nothing.
#pragma once

#include <string>
#include <string_view>

#include "screen/display.h"

namespace qv {

class PlainDisplay final : public Display {
public:
    explicit PlainDisplay(int fd) : fd_(fd) {}
    ~PlainDisplay() override { flush(); }
    PlainDisplay(const PlainDisplay&) = delete;
    PlainDisplay& operator=(const PlainDisplay&) = delete;

    // 10 and 13 inside a text are line ends to the screen, so they are
    // line ends here too.
    void text_written(std::string_view bytes) override;
    void line_ended() override { pending_ += "\r\n"; }
    void update(const ScreenModel&) override { flush(); }
    void set_cursor_style(CursorStyle) override {}

    void flush() noexcept;

private:
    int fd_;
    std::string pending_;
};

}  // namespace qv
