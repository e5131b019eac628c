// Throughput of count_occurrences and entropy beside a bare loop of one fgetc
// per byte over the same stream. The character reads are the floor of this
// design, so the library may cost at most 1.10 times the bare loop.
#include "entropy.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr std::int64_t mebibyte = std::int64_t{1} << 20;
constexpr double cost_limit = 1.10;

// A temporary file of pseudo-random bytes, written in fixed chunks so that
// memory does not grow with its size; reads then come from the page cache.
std::FILE *make_stream(std::int64_t size)
{
    std::FILE *file = std::tmpfile();
    if (file == nullptr)
        return nullptr;
    unsigned char chunk[1 << 16];
    constexpr auto chunk_size = static_cast<std::int64_t>(sizeof chunk);
    std::uint64_t state = 0x9e3779b97f4a7c15;
    for (std::int64_t written = 0; written < size; written += chunk_size) {
        for (unsigned char &byte : chunk) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            byte = static_cast<unsigned char>(state >> 56);
        }
        if (std::fwrite(chunk, 1, sizeof chunk, file) != sizeof chunk) {
            std::fclose(file);
            return nullptr;
        }
    }
    return file;
}

// The stream of the benchmark's size in MiB, or null with the benchmark
// skipped. Repetitions are interleaved and each one calls the benchmark anew,
// so each size's stream is made once and kept.
std::FILE *stream_of(benchmark::State &state)
{
    static std::map<std::int64_t, std::FILE *> streams;
    const std::int64_t mib = state.range(0);
    auto known = streams.find(mib);
    if (known == streams.end())
        known = streams.emplace(mib, make_stream(mib * mebibyte)).first;
    if (known->second == nullptr)
        state.SkipWithError("cannot write a temporary file");
    return known->second;
}

long peak_resident_kib()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void bare_fgetc_loop(benchmark::State &state)
{
    std::FILE *stream = stream_of(state);
    if (stream == nullptr)
        return;
    for (auto _ : state) {
        std::rewind(stream);
        std::int64_t bytes = 0;
        while (std::fgetc(stream) != EOF)
            ++bytes;
        benchmark::DoNotOptimize(bytes);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0) * mebibyte);
}

void count_and_entropy(benchmark::State &state)
{
    std::FILE *stream = stream_of(state);
    if (stream == nullptr)
        return;
    occurrence_table table;
    for (auto _ : state) {
        std::rewind(stream);
        count_occurrences(stream, &table);
        entropy_result result = entropy(&table);
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0) * mebibyte);
    // The same peak for every size shows that memory does not grow with input.
    state.counters["peak_rss_KiB"] = static_cast<double>(peak_resident_kib());
}

void configure(benchmark::internal::Benchmark *benchmark)
{
    benchmark->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond)->Repetitions(8);
}

BENCHMARK(bare_fgetc_loop)->Apply(configure);
BENCHMARK(count_and_entropy)->Apply(configure);

// Shows every run as usual and keeps each benchmark's fastest repetition:
// noise on a shared machine only ever adds time, so that is the truest cost.
class fastest_reporter : public benchmark::ConsoleReporter {
public:
    explicit fastest_reporter(OutputOptions options) : ConsoleReporter(options) {}

    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
            const std::string name = run.run_name.function_name + "/" + run.run_name.args;
            const double time = run.GetAdjustedRealTime();
            const auto known = fastest_times.find(name);
            if (known == fastest_times.end() || time < known->second)
                fastest_times[name] = time;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    std::map<std::string, double> fastest_times;
};

} // namespace

int main(int argc, char **argv)
{
    // Interleaving the repetitions spreads slow spells over both loops; the
    // command line can still turn it off.
    std::vector<char *> args(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave.data());
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    fastest_reporter reporter(isatty(STDOUT_FILENO) != 0
                                  ? benchmark::ConsoleReporter::OO_ColorTabular
                                  : benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    int status = 0;
    for (const char *mib : {"64", "256"}) {
        const auto library = reporter.fastest_times.find(std::string("count_and_entropy/") + mib);
        const auto floor = reporter.fastest_times.find(std::string("bare_fgetc_loop/") + mib);
        if (library == reporter.fastest_times.end() || floor == reporter.fastest_times.end())
            continue;
        const double ratio = library->second / floor->second;
        std::printf(
            "%s MiB, fastest: bare fgetc loop %.0f ms, library %.0f ms: %.3fx (limit %.2fx)\n", mib,
            floor->second, library->second, ratio, cost_limit);
        if (ratio > cost_limit)
            status = 1;
    }
    std::printf("peak resident memory: %ld KiB\n", peak_resident_kib());
    return status;
}
