// Checks number_text for every single-precision bit pattern but infinity and
// NaN, both signs, against the unit tests' exact model
// (tests/support/number_text_reference.h), and prints how many texts differ,
// by range, with the first few examples.
//
//   number_text_exhaustive [threads] [step]
//
// step > 1 checks every step-th magnitude only, for a quick run.

#include "pcl/number_text.h"
#include "support/number_text_reference.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using qv::number_text;
namespace reference = qv::reference;

constexpr std::uint32_t kInfinity = 0x7F800000;
constexpr std::uint32_t kChunk = 1u << 20;
constexpr std::size_t kExamplesKept = 12;
constexpr std::size_t kNudgedKept = 4;

// A plain enum: the ranges index the tallies.
enum Range { Below, Inside, Above };
constexpr int kRanges = Above + 1;
constexpr std::array<const char*, kRanges> kRangeNames{"below 1E-05", "1E-05 to 1E+19", "above 1E+19"};

struct Tally {
    std::array<std::uint64_t, kRanges> checked{};
    std::array<std::uint64_t, kRanges> wrong{};      // differs from the rule
    std::array<std::uint64_t, kRanges> nudged{};     // the rule differs from plain rounding
    std::uint64_t unrounded_inside = 0;             // differs from plain rounding inside the range

    void add(const Tally& other)
    {
        for (int r = 0; r < kRanges; ++r) {
            checked[r] += other.checked[r];
            wrong[r] += other.wrong[r];
            nudged[r] += other.nudged[r];
        }
        unrounded_inside += other.unrounded_inside;
    }
};

struct Example {
    std::uint32_t bits;
    std::string got;
    std::string expected;
};

struct Shared {
    std::atomic<std::uint64_t> next_chunk{0};
    std::mutex lock;
    Tally tally;
    std::vector<Example> wrong_examples;
    std::array<std::vector<Example>, kRanges> nudged_examples;
};

// Keeps the examples of lowest bit pattern.
void keep(std::vector<Example>& examples, Example example, std::size_t most = kExamplesKept)
{
    examples.push_back(std::move(example));
    if (examples.size() > most)
        examples.erase(std::max_element(examples.begin(), examples.end(),
                                        [](const Example& a, const Example& b) { return a.bits < b.bits; }));
}

void check_chunks(Shared& shared, std::uint32_t step)
{
    const std::uint32_t lowest_inside = std::bit_cast<std::uint32_t>(1e-5f);
    const std::uint32_t highest_inside = std::bit_cast<std::uint32_t>(1e19f);
    Tally tally;
    std::vector<Example> wrong;
    std::array<std::vector<Example>, kRanges> nudged;
    for (;;) {
        const std::uint64_t first = shared.next_chunk.fetch_add(1) * kChunk;
        if (first >= kInfinity)
            break;
        const std::uint64_t end = std::min<std::uint64_t>(first + kChunk, kInfinity);
        for (std::uint64_t b = (first + step - 1) / step * step; b < end; b += step) {
            const auto bits = static_cast<std::uint32_t>(b);
            const float v = std::bit_cast<float>(bits);
            const Range range = bits < lowest_inside ? Below : bits <= highest_inside ? Inside : Above;
            tally.checked[range] += 2;
            if (bits == 0) {
                for (const float zero : {0.0f, -0.0f})
                    if (const std::string got = number_text(zero); got != "0") {
                        ++tally.wrong[range];
                        keep(wrong, {std::bit_cast<std::uint32_t>(zero), got, "0"});
                    }
                continue;
            }
            const reference::Expansion x = reference::expand(v);
            const std::string expected = reference::literal_text(x);
            if (const std::string got = number_text(v); got != expected) {
                ++tally.wrong[range];
                keep(wrong, {bits, got, expected});
            }
            if (const std::string got = number_text(-v); got != "-" + expected) {
                ++tally.wrong[range];
                keep(wrong, {bits | 0x80000000u, got, "-" + expected});
            }
            if (const std::string rounded = reference::rounded_text(x); rounded != expected) {
                tally.nudged[range] += 2;
                if (range == Inside)
                    tally.unrounded_inside += 2;
                keep(nudged[range], {bits, expected, rounded}, kNudgedKept);
            }
        }
    }
    const std::lock_guard guard(shared.lock);
    shared.tally.add(tally);
    for (Example& e : wrong)
        keep(shared.wrong_examples, std::move(e));
    for (int r = 0; r < kRanges; ++r)
        for (Example& e : nudged[r])
            keep(shared.nudged_examples[r], std::move(e), kNudgedKept);
}

void print_examples(const char* title, std::vector<Example> examples, const char* got, const char* expected)
{
    if (examples.empty())
        return;
    std::sort(examples.begin(), examples.end(), [](const Example& a, const Example& b) { return a.bits < b.bits; });
    std::printf("%s\n", title);
    for (const Example& e : examples)
        std::printf("  %08X  %-24.17g %s %-14s %s %s\n", e.bits, static_cast<double>(std::bit_cast<float>(e.bits)),
                    got, e.got.c_str(), expected, e.expected.c_str());
}

}  // namespace

int main(int argc, char** argv)
{
    const unsigned threads = argc > 1 ? static_cast<unsigned>(std::atoi(argv[1]))
                                      : std::max(1u, std::thread::hardware_concurrency());
    const auto step = static_cast<std::uint32_t>(argc > 2 ? std::max(1, std::atoi(argv[2])) : 1);
    if (threads == 0) {
        std::fprintf(stderr, "usage: %s [threads] [step]\n", argv[0]);
        return 2;
    }

    const auto start = std::chrono::steady_clock::now();
    Shared shared;
    std::vector<std::thread> workers;
    for (unsigned i = 0; i < threads; ++i)
        workers.emplace_back(check_chunks, std::ref(shared), step);
    for (std::thread& worker : workers)
        worker.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    const Tally& t = shared.tally;
    std::uint64_t checked = 0, wrong = 0;
    std::printf("%-16s %14s %10s %22s\n", "range", "checked", "wrong", "nudged past rounding");
    for (int r = 0; r < kRanges; ++r) {
        std::printf("%-16s %14llu %10llu %22llu\n", kRangeNames[r], static_cast<unsigned long long>(t.checked[r]),
                    static_cast<unsigned long long>(t.wrong[r]), static_cast<unsigned long long>(t.nudged[r]));
        checked += t.checked[r];
        wrong += t.wrong[r];
    }
    std::printf("%-16s %14llu %10llu\n", "all", static_cast<unsigned long long>(checked),
                static_cast<unsigned long long>(wrong));
    std::printf("infinity and NaN patterns skipped: %llu\n",
                static_cast<unsigned long long>(step == 1 ? 2 * (0x80000000u - kInfinity) : 0));
    std::printf("%u threads, step %u, %.1f s\n", threads, step, seconds);
    print_examples("first texts that differ from the rule:", shared.wrong_examples, "got", "expected");
    for (int r = 0; r < kRanges; ++r) {
        const std::string title = std::string("lowest values ") + kRangeNames[r] +
                                  " that the 922*2^-64 nudge rounds up past plain rounding:";
        print_examples(title.c_str(), shared.nudged_examples[r], "rule", "rounded");
    }
    return wrong == 0 && t.unrounded_inside == 0 ? 0 : 1;
}
