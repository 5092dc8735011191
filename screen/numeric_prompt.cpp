#include "screen/numeric_prompt.h"

#include "screen/line_editor.h"
#include "screen/read_number.h"

namespace qv {

namespace {

double prompt_number(Console& console, std::string_view prompt_text, NumberKind kind)
{
    using Outcome = NumberReading::Outcome;
    for (;;) {
        console.write_text(prompt_text);
        const std::string line = edit_line(console);
        console.new_line();  // from the row where Enter was pressed
        const NumberReading reading = read_number(line, kind);
        if (reading.outcome == Outcome::Value)
            return reading.value;
        if (reading.outcome == Outcome::Overflow || reading.outcome == Outcome::TypeMismatch) {
            console.new_line();
            console.write_text(reading.outcome == Outcome::Overflow ? "Overflow" : "Type mismatch");
        }
        console.new_line();
        console.write_text("Redo from start");
        console.new_line();
    }
}

}  // namespace

std::int16_t prompt_integer(Console& console, std::string_view prompt_text)
{
    return static_cast<std::int16_t>(prompt_number(console, prompt_text, NumberKind::Integer));
}

float prompt_real(Console& console, std::string_view prompt_text)
{
    return static_cast<float>(prompt_number(console, prompt_text, NumberKind::Real));
}

}  // namespace qv
