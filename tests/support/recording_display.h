// A display that records what the console tells it: each update (the row
// the cursor is on, and the cursor), each cursor shape, both in one event
// list, and the bytes and line ends a plain display would be given.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "screen/display.h"

namespace qv::test {

class RecordingDisplay final : public Display {
public:
    struct Update {
        std::string row_text;  // of the row the cursor is on
        CursorPosition cursor;
    };

    void text_written(std::string_view bytes) override { written += bytes; }
    void line_ended() override { written += "<EOL>"; }
    void update(const ScreenModel& model) override
    {
        updates.push_back({model.row_text(model.cursor().row), model.cursor()});
        events.push_back("update");
        if (on_update)
            on_update();
    }
    void set_cursor_style(CursorStyle style) override
    {
        styles.push_back(style);
        events.push_back(style == CursorStyle::Hidden      ? "hidden"
                         : style == CursorStyle::Underline ? "underline"
                                                           : "half block");
    }

    std::vector<Update> updates;
    std::vector<CursorStyle> styles;
    std::vector<std::string> events;
    std::string written;
    // Called at each update, while the console waits in it.
    std::function<void()> on_update;
};

}  // namespace qv::test
