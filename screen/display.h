// What mirrors the screen model on a device: a terminal, or plain standard
// output when that is not a terminal.
#pragma once

#include <string_view>

#include "screen/screen_model.h"

namespace qv {

enum class CursorStyle { Hidden, Underline, HalfBlock };

class Display {
public:
    virtual ~Display() = default;

    // The bytes of every write, before they act on the model, and every
    // line end a write_line adds. Only a plain display uses them.
    virtual void text_written(std::string_view /*bytes*/) {}
    virtual void line_ended() {}

    // Bring the device up to date with the model, in one write.
    virtual void update(const ScreenModel& model) = 0;
    virtual void set_cursor_style(CursorStyle style) = 0;
};

// A display that shows nothing: for tests of what the model holds.
class NullDisplay final : public Display {
public:
    void update(const ScreenModel&) override {}
    void set_cursor_style(CursorStyle) override {}
};

}  // namespace qv
