// The one text screen and keyboard: the screen model, the display that
// mirrors it and the keys that drive it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "screen/display.h"
#include "screen/key_source.h"
#include "screen/screen_model.h"

namespace qv {

using KeyChar = std::uint8_t;

class Console {
public:
    Console(Display& display, KeySource& keys) : display_(display), keys_(keys) {}

    // The console is always in its 80 by 25 colour text mode.
    void select_text_mode() {}
    void clear_screen();
    void set_colour(int foreground, int background) { model_.set_colour(foreground, background); }
    void move_cursor(int row, int column) { model_.move_cursor(row, column); }
    void write_text(std::string_view text);
    void write_line(std::string_view text);
    // One new line: the column becomes 1, the print area scrolls at its bottom.
    void new_line();

    // "" when no key waits, one byte for a character key, 0 and the key
    // code for an extended key. Ctrl+Break yields nothing.
    std::string poll_key();
    // Waits for a key; brings the display up to date first.
    KeyChar get_key();

    // Bring the display up to date with the model.
    void flush() { display_.update(model_); }

    // Row 25 receives the key labels on every clear while this is on.
    void set_key_labels(bool on) { key_labels_ = on; }
    bool key_labels() const { return key_labels_; }

    ScreenModel& model() { return model_; }
    const ScreenModel& model() const { return model_; }
    Display& display() { return display_; }
    KeySource& keys() { return keys_; }

private:
    ScreenModel model_;
    Display& display_;
    KeySource& keys_;
    bool key_labels_ = false;
};

// count copies of the byte code; a negative count is "Illegal function call".
std::string repeat_char(int count, int code);

// The key-label line: the numbers 1 to 10, eight columns each.
std::string key_label_line();

}  // namespace qv
