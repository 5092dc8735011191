// number_text on single-precision values against snprintf("%.7G") and
// std::to_chars(value, general, 7), each producing a std::string of the same
// values.  The texts differ in form (those two write "0.5" and "1E+07"); only
// the time is compared.

#include "pcl/number_text.h"

#include <benchmark/benchmark.h>

#include <bit>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kValues = 4096;

// Point sizes as the typeface prompt takes them: quarter points to 999.75.
std::vector<float> point_sizes()
{
    std::mt19937 random(1);
    std::uniform_int_distribution<int> quarters(1, 3999);
    std::vector<float> values(kValues);
    for (float& v : values)
        v = static_cast<float>(quarters(random)) / 4.0f;
    return values;
}

// Uniform over the positive finite bit patterns: every binade alike, from
// subnormals to 3.4E+38, most of them in exponent form.
std::vector<float> all_patterns()
{
    std::mt19937 random(2);
    std::uniform_int_distribution<std::uint32_t> pattern(1, 0x7F7FFFFF);
    std::vector<float> values(kValues);
    for (float& v : values)
        v = std::bit_cast<float>(pattern(random));
    return values;
}

// Log-uniform from 1E-05 to 1E+07 with full 24-bit significands: mostly
// fixed form with seven digits to write.
std::vector<float> fixed_range()
{
    std::mt19937 random(3);
    std::uniform_int_distribution<std::uint32_t> pattern(std::bit_cast<std::uint32_t>(1e-5f),
                                                         std::bit_cast<std::uint32_t>(1e7f));
    std::vector<float> values(kValues);
    for (float& v : values)
        v = std::bit_cast<float>(pattern(random));
    return values;
}

std::string with_number_text(float v) { return qv::number_text(v); }

std::string with_snprintf(float v)
{
    char text[32];
    const int size = std::snprintf(text, sizeof text, "%.7G", static_cast<double>(v));
    return std::string(text, static_cast<std::size_t>(size));
}

std::string with_to_chars(float v)
{
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, v, std::chars_format::general, 7);
    return std::string(text, result.ptr);
}

template <std::vector<float> (*Values)(), std::string (*Write)(float)>
void run(benchmark::State& state)
{
    const std::vector<float> values = Values();
    std::size_t i = 0;
    for (auto _ : state) {
        std::string text = Write(values[i]);
        benchmark::DoNotOptimize(text);
        i = (i + 1) % kValues;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

BENCHMARK(run<point_sizes, with_number_text>)->Name("PointSizes/number_text");
BENCHMARK(run<point_sizes, with_snprintf>)->Name("PointSizes/snprintf");
BENCHMARK(run<point_sizes, with_to_chars>)->Name("PointSizes/to_chars");
BENCHMARK(run<fixed_range, with_number_text>)->Name("FixedRange/number_text");
BENCHMARK(run<fixed_range, with_snprintf>)->Name("FixedRange/snprintf");
BENCHMARK(run<fixed_range, with_to_chars>)->Name("FixedRange/to_chars");
BENCHMARK(run<all_patterns, with_number_text>)->Name("AllPatterns/number_text");
BENCHMARK(run<all_patterns, with_snprintf>)->Name("AllPatterns/snprintf");
BENCHMARK(run<all_patterns, with_to_chars>)->Name("AllPatterns/to_chars");

}  // namespace

BENCHMARK_MAIN();
