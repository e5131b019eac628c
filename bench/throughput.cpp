// Throughput of count_occurrences and entropy, on the C library's default
// stream buffer and on the tool's own, beside three bare loops over the same
// streams on the default buffer: one fgetc per byte (what the tool cost
// before), one getc_unlocked per byte under one lock (the floor of one
// character read per byte), and fread in 64 KiB blocks counted into four
// tables (the floor of any design); and add_occurrences on the same blocks.
// The library may cost at most 1.10 times the getc_unlocked loop on every
// stream, and at most 0.65 times the fgetc loop on random bytes;
// add_occurrences at most 1.10 times the fread loop on every stream.
#include "entropy.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr std::int64_t stream_size = std::int64_t{256} << 20;
constexpr int repetitions = 10;

// xorshift64: the same pseudo-random bytes on every run.
struct byte_source {
    std::uint64_t state = 0x9e3779b97f4a7c15;

    std::uint64_t next_word()
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    }

    unsigned char next() { return static_cast<unsigned char>(next_word() >> 56); }
};

unsigned char random_byte(byte_source &source)
{
    return source.next();
}

unsigned char zero_byte(byte_source &)
{
    return 0;
}

// Printable bytes drawn from a fixed skewed distribution, about that of
// English prose: spaces and common letters often, rare letters, digits and
// punctuation seldom. Each character stands in the string as often as its
// weight.
unsigned char text_byte(byte_source &source)
{
    static constexpr char weighted[] =
        "                                        eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee"
        "ttttttttttttttttttttttttttttaaaaaaaaaaaaaaaaaaaaaaaaaoooooooooooooooooooooooo"
        "iiiiiiiiiiiiiiiiiiiiiiinnnnnnnnnnnnnnnnnnnnnnsssssssssssssssssssshhhhhhhhhhhhhhhhhhh"
        "rrrrrrrrrrrrrrrrrrdddddddddddddlllllllllllllccccccccuuuuuuuummmmmmmwwwwwwffffffgggggyyyyy"
        "ppppbbbbvvkjxqzTAISH.,,,,..\n\n\n'-0123456789";
    constexpr std::size_t count = sizeof weighted - 1;
    return static_cast<unsigned char>(weighted[(source.next_word() >> 32) % count]);
}

struct stream_kind {
    const char *name;
    unsigned char (*byte)(byte_source &);
};

const stream_kind stream_kinds[] = {
    {"random", random_byte},
    {"text", text_byte},
    {"one_value", zero_byte},
};

// A temporary file of stream_size bytes, written in chunks so that memory
// does not grow with its size; reads then come from the page cache.
std::FILE *make_stream(const stream_kind &kind)
{
    std::FILE *file = std::tmpfile();
    if (file == nullptr)
        return nullptr;
    byte_source source;
    std::array<unsigned char, 1 << 16> chunk{};
    for (std::int64_t written = 0; written < stream_size;
         written += static_cast<std::int64_t>(chunk.size())) {
        for (unsigned char &byte : chunk)
            byte = kind.byte(source);
        if (std::fwrite(chunk.data(), 1, chunk.size(), file) != chunk.size()) {
            std::fclose(file);
            return nullptr;
        }
    }
    return file;
}

void library(std::FILE *stream)
{
    occurrence_table table;
    count_occurrences(stream, &table);
    entropy_result result = entropy(&table);
    benchmark::DoNotOptimize(result);
}

// The library on a stream of its own, buffered as the tool buffers a file.
void library_with_tool_buffer(std::FILE *stream)
{
    std::FILE *own = fdopen(dup(fileno(stream)), "r");
    if (own == nullptr)
        return;
    char buffer[count_buffer_size];
    std::setvbuf(own, buffer, _IOFBF, sizeof buffer);
    std::fseek(own, 0, SEEK_SET);
    library(own);
    std::fclose(own);
}

void fgetc_loop(std::FILE *stream)
{
    occurrence_table table{};
    int byte;
    while ((byte = std::fgetc(stream)) != EOF)
        ++table[static_cast<std::size_t>(byte)];
    benchmark::DoNotOptimize(table);
}

void getc_unlocked_loop(std::FILE *stream)
{
    occurrence_table table{};
    flockfile(stream);
    int byte;
    while ((byte = getc_unlocked(stream)) != EOF)
        ++table[static_cast<std::size_t>(byte)];
    funlockfile(stream);
    benchmark::DoNotOptimize(table);
}

// Four tables take turns, so that a run of one value does not wait on one
// counter; they are summed at the end.
void fread_blocks_loop(std::FILE *stream)
{
    std::array<occurrence_table, 4> tables{};
    std::array<unsigned char, 1 << 16> block{};
    std::size_t length;
    while ((length = std::fread(block.data(), 1, block.size(), stream)) > 0) {
        std::size_t i = 0;
        for (; i + 4 <= length; i += 4) {
            ++tables[0][block[i]];
            ++tables[1][block[i + 1]];
            ++tables[2][block[i + 2]];
            ++tables[3][block[i + 3]];
        }
        for (; i < length; ++i)
            ++tables[0][block[i]];
    }
    occurrence_table table{};
    for (std::size_t value = 0; value < table.size(); ++value)
        table[value] = tables[0][value] + tables[1][value] + tables[2][value] + tables[3][value];
    benchmark::DoNotOptimize(table);
}

// The library's block routine on blocks of 64 KiB, as entropy-scan reads a
// file.
void add_occurrences_blocks(std::FILE *stream)
{
    occurrence_table table{};
    std::array<unsigned char, count_buffer_size> block{};
    std::size_t length;
    while ((length = std::fread(block.data(), 1, block.size(), stream)) > 0)
        add_occurrences(block.data(), length, &table);
    entropy_result result = entropy(&table);
    benchmark::DoNotOptimize(result);
}

struct loop_kind {
    const char *name;
    void (*run)(std::FILE *);
};

const loop_kind library_loop{"library", library};
const loop_kind fgetc_floor{"fgetc", fgetc_loop};
const loop_kind getc_unlocked_floor{"getc_unlocked", getc_unlocked_loop};
const loop_kind fread_floor{"fread_4_tables", fread_blocks_loop};
const loop_kind block_loop{"add_occurrences_64k", add_occurrences_blocks};
const loop_kind loop_kinds[] = {
    library_loop, {"library_64k_buffer", library_with_tool_buffer},
    fgetc_floor,  getc_unlocked_floor,
    fread_floor,  block_loop,
};

long peak_resident_kib()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

std::string benchmark_name(const stream_kind &stream, const loop_kind &loop)
{
    return std::string(stream.name) + "/" + loop.name;
}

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
            const double time = run.GetAdjustedRealTime();
            const auto known = fastest_times.find(run.run_name.function_name);
            if (known == fastest_times.end() || time < known->second)
                fastest_times[run.run_name.function_name] = time;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    std::map<std::string, double> fastest_times;
};

// Prints, for each stream, the fastest time of each loop and the library's
// ratio to each bare loop; false where the library is over a limit.
bool within_limits(const std::map<std::string, double> &fastest)
{
    bool within = true;
    for (const stream_kind &stream : stream_kinds) {
        const auto library_time = fastest.find(benchmark_name(stream, library_loop));
        if (library_time == fastest.end())
            continue;
        std::printf("%s stream, fastest of %d:\n", stream.name, repetitions);
        for (const loop_kind &loop : loop_kinds) {
            const auto time = fastest.find(benchmark_name(stream, loop));
            if (time == fastest.end())
                continue;
            const double mib_per_s = static_cast<double>(stream_size >> 20) / time->second * 1e3;
            std::printf("  %-19s %6.0f ms %6.0f MiB/s  library/this %.3f\n", loop.name,
                        time->second, mib_per_s, library_time->second / time->second);
        }
        const auto limit = [&](const loop_kind &measured, const loop_kind &loop, double most) {
            const auto measured_time = fastest.find(benchmark_name(stream, measured));
            const auto time = fastest.find(benchmark_name(stream, loop));
            if (measured_time == fastest.end() || time == fastest.end() ||
                measured_time->second <= most * time->second)
                return;
            std::printf("  over the limit: %s costs more than %.2f times the %s loop\n",
                        measured.name, most, loop.name);
            within = false;
        };
        limit(library_loop, getc_unlocked_floor, 1.10);
        if (stream.byte == random_byte)
            limit(library_loop, fgetc_floor, 0.65);
        limit(block_loop, fread_floor, 1.10);
    }
    return within;
}

} // namespace

int main(int argc, char **argv)
{
    // Interleaving the repetitions spreads slow spells over all loops; the
    // command line can still turn it off.
    std::vector<char *> args(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave.data());
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;

    std::vector<std::FILE *> streams;
    for (const stream_kind &stream : stream_kinds) {
        std::FILE *file = make_stream(stream);
        if (file == nullptr) {
            std::perror("entropy_benchmark: temporary file");
            return 1;
        }
        streams.push_back(file);
        for (const loop_kind &loop : loop_kinds) {
            benchmark::RegisterBenchmark(benchmark_name(stream, loop).c_str(),
                                         [file, loop](benchmark::State &state) {
                                             for (auto _ : state) {
                                                 std::rewind(file);
                                                 loop.run(file);
                                             }
                                             state.SetBytesProcessed(state.iterations() *
                                                                     stream_size);
                                         })
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1)
                ->Repetitions(repetitions);
        }
    }

    fastest_reporter reporter(isatty(STDOUT_FILENO) != 0
                                  ? benchmark::ConsoleReporter::OO_ColorTabular
                                  : benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    for (std::FILE *file : streams)
        std::fclose(file);

    const bool within = within_limits(reporter.fastest_times);
    // The peak stays that of the 256 counters and the stream buffers: memory
    // does not grow with the input.
    std::printf("peak resident memory: %ld KiB\n", peak_resident_kib());
    return within ? 0 : 1;
}
