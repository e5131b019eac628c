#include "entropy.h"
#include "stream_lock.h"
#include "weighted_sums.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

// fgetc is a call that takes the stream's lock for every byte, and that call
// was the whole cost of counting. Holding the lock once for the whole count
// lets each byte come straight from the stream's buffer, and a caller that
// shares the stream between threads is still safe.
void count_occurrences(std::FILE *stream, occurrence_table *table)
{
    table->fill(0);
    lock_stream(stream);
    int byte;
    while ((byte = getc_under_lock(stream)) != EOF)
        ++(*table)[static_cast<std::size_t>(byte)];
    unlock_stream(stream);
}

// Eight tables take turns, so that a run of one value, or of a few, is not
// one chain of increments each waiting on the last; 32-bit counters keep the
// eight in 8 KiB of the stack, in the fastest cache. Four tables came out as
// fast on random bytes and on one value but slower on text; bytes taken out
// of 32- or 64-bit words, rather than read one by one, gained nothing.
void add_occurrences(const unsigned char *bytes, std::size_t length, occurrence_table *table)
{
    while (length > 0) {
        const std::size_t chunk = std::min(length, add_occurrences_chunk);
        std::array<std::array<std::uint32_t, 256>, 8> counts{};
        std::size_t i = 0;
        for (; i + 8 <= chunk; i += 8) {
            ++counts[0][bytes[i]];
            ++counts[1][bytes[i + 1]];
            ++counts[2][bytes[i + 2]];
            ++counts[3][bytes[i + 3]];
            ++counts[4][bytes[i + 4]];
            ++counts[5][bytes[i + 5]];
            ++counts[6][bytes[i + 6]];
            ++counts[7][bytes[i + 7]];
        }
        for (; i < chunk; ++i)
            ++counts[0][bytes[i]];
        occurrence_table chunk_table{};
        for (const auto &sub_table : counts)
            for (std::size_t value = 0; value < chunk_table.size(); ++value)
                chunk_table[value] += sub_table[value];
        add_table(chunk_table, table);
        bytes += chunk;
        length -= chunk;
    }
}

void add_table(const occurrence_table &from, occurrence_table *into)
{
    for (std::size_t value = 0; value < from.size(); ++value)
        (*into)[value] += from[value];
}

// H = log2 N - (sum of c log2 c) / N. The rounding of each step is part of the
// result: the sum is kept in single precision, each term added by one fused
// step in double, and the quotient taken in single. Borderline figures, such
// as a whole percentage just below 50, depend on exactly this sequence.
entropy_result entropy(const occurrence_table *table)
{
    std::int64_t total = 0;
    float weighted_sum = 0.0F;
    for (const std::int64_t count : *table) {
        total += count;
        if (count != 0) {
            const auto c = static_cast<double>(count);
            weighted_sum = static_cast<float>(
                std::fma(c, log2_of_count(count), static_cast<double>(weighted_sum)));
        }
    }
    return entropy_from_sum(total, weighted_sum);
}

entropy_result entropy_from_sum(std::int64_t total, float weighted_sum)
{
    // Nothing counted has no entropy: say so rather than compute 0 / 0.
    if (total == 0)
        return {0, std::numeric_limits<float>::quiet_NaN()};

    const double log_total = std::log2(static_cast<double>(total));
    const float mean = weighted_sum / static_cast<float>(total);
    return {total, static_cast<float>(log_total - static_cast<double>(mean))};
}
