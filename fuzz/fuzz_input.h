// What every fuzz target needs: the fuzzer's bytes taken apart in order,
// and a check that stops the run with a message the crash report keeps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <type_traits>

#include "support/visible_bytes.h"

namespace qv::fuzz {

// Takes the input from the front; past its end every byte is 0 and every
// text empty, so a short input is simply a small case.
class FuzzInput {
public:
    FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool empty() const { return at_ == size_; }
    std::size_t remaining() const { return size_ - at_; }

    std::uint8_t byte()
    {
        return at_ < size_ ? data_[at_++] : 0;
    }
    // Up to count bytes, fewer at the end.
    std::string_view bytes(std::size_t count)
    {
        const std::size_t taken = count < remaining() ? count : remaining();
        const std::string_view text(reinterpret_cast<const char*>(data_ + at_), taken);
        at_ += taken;
        return text;
    }
    std::string_view rest() { return bytes(remaining()); }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// The bytes in a readable form, for a failure message.
using test::visible;

[[noreturn]] inline void broken(const char* what, const std::string& detail)
{
    std::fprintf(stderr, "\n*** invariant broken: %s\n", what);
    if (!detail.empty())
        std::fprintf(stderr, "*** %s\n", detail.c_str());
    std::abort();
}

inline void require(bool holds, const char* what)
{
    if (!holds)
        broken(what, {});
}

// The detail is built only when the check fails: a text, or a callable
// that returns one, so that a check in a hot loop costs a comparison.
template <typename Detail>
inline void require(bool holds, const char* what, Detail&& detail)
{
    if (holds)
        return;
    if constexpr (std::is_invocable_v<Detail>)
        broken(what, std::string(detail()));
    else
        broken(what, std::string(detail));
}

}  // namespace qv::fuzz
