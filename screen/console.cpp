#include "screen/console.h"

#include "base/fatal_error.h"

namespace qv {

void Console::clear_screen()
{
    model_.clear();
    if (key_labels_)
        model_.fill_row(kScreenRows, key_label_line());
    model_.move_cursor(1, 1);
}

void Console::write_text(std::string_view text)
{
    display_.text_written(text);
    // Code 12 clears as clear_screen does, so the key labels come back too.
    for (;;) {
        const std::size_t form_feed = text.find('\f');
        model_.write_text(text.substr(0, form_feed));
        if (form_feed == std::string_view::npos)
            return;
        clear_screen();
        text.remove_prefix(form_feed + 1);
    }
}

void Console::write_line(std::string_view text)
{
    write_text(text);
    new_line();
}

void Console::new_line()
{
    display_.line_ended();
    model_.new_line();
}

std::string Console::poll_key()
{
    while (auto key = keys_.poll_key()) {
        if (!key->is_break())
            return key->bytes;
    }
    return {};
}

KeyChar Console::get_key()
{
    flush();
    for (;;) {
        const KeyPress key = keys_.wait_key();
        if (!key.is_break())
            return static_cast<KeyChar>(key.bytes.back());
    }
}

std::string repeat_char(int count, int code)
{
    if (count < 0 || code < 0 || code > 255)
        throw FatalError(ErrorCode::IllegalFunctionCall, call_sites::kConsole);
    return std::string(static_cast<std::size_t>(count), static_cast<char>(code));
}

std::string key_label_line()
{
    std::string line;
    for (int key = 1; key <= 10; ++key) {
        std::string label = std::to_string(key);
        label.resize(8, ' ');
        line += label;
    }
    return line;
}

}  // namespace qv
