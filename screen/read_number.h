// Reading one number from a typed answer, as the numeric prompt takes it.
#pragma once

#include <string_view>

namespace qv {

enum class NumberKind { Integer, Real };

struct NumberReading {
    enum class Outcome { Value, Overflow, TypeMismatch, RedoFromStart };
    Outcome outcome = Outcome::RedoFromStart;
    // With Value: a 16-bit integer for Integer, a single-precision value for Real.
    double value = 0;
    bool operator==(const NumberReading&) const = default;
};

// Exactly one number with an optional type mark and spaces around it.
NumberReading read_number(std::string_view line, NumberKind kind);

}  // namespace qv
