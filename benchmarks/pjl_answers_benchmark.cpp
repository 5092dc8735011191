// The PJL answer reader on what printers send: a whole status answer, the
// same fed a byte at a time (as a 300 bit/s serial line delivers it), and
// an endless stream without form feeds up to the reader's byte bound. The
// counters give bytes per second and what the reader holds at the end.

#include "pcl/pjl_answers.h"
#include "pcl/pjl_job.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

const std::string kToken = qv::echo_token(1766530000, 4242);

std::string status_answers()
{
    return "@PJL USTATUS DEVICE\r\nCODE=40021\r\nDISPLAY=\"TRAY 2 OPEN\"\r\nONLINE=FALSE\r\n\f@PJL ECHO " + kToken +
           "\r\n\f@PJL INFO ID\r\n\"HP LaserJet 4050\"\r\n\f@PJL INFO STATUS\r\nCODE=10001\r\n"
           "DISPLAY=\"00 READY\"\r\nONLINE=TRUE\r\n\f@PJL INFO PAGECOUNT\r\nPAGECOUNT=48213\r\n\f";
}

void read_whole_answers(benchmark::State& state)
{
    const std::string answers = status_answers();
    for (auto _ : state) {
        qv::PjlAnswerReader reader(kToken);
        reader.feed(answers);
        benchmark::DoNotOptimize(qv::printer_status(reader));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * answers.size()));
}
BENCHMARK(read_whole_answers);

void read_answers_a_byte_at_a_time(benchmark::State& state)
{
    const std::string answers = status_answers();
    for (auto _ : state) {
        qv::PjlAnswerReader reader(kToken);
        for (const char byte : answers)
            reader.feed(std::string_view(&byte, 1));
        benchmark::DoNotOptimize(qv::page_count(reader));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * answers.size()));
}
BENCHMARK(read_answers_a_byte_at_a_time);

void read_endless_stream_to_the_bound(benchmark::State& state)
{
    const std::string chunk(512, 'x');
    std::size_t held = 0;
    for (auto _ : state) {
        qv::PjlAnswerReader reader(kToken);
        reader.feed("@PJL ECHO " + kToken + "\r\n\f@PJL INFO ID\r\n");
        while (!reader.full())
            reader.feed(chunk);
        held = reader.held();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * qv::kMaxPjlBytes));
    state.counters["held_bytes"] = static_cast<double>(held);
}
BENCHMARK(read_endless_stream_to_the_bound);

}  // namespace

BENCHMARK_MAIN();
