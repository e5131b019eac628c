#include "entropy.h"
#include "stream_lock.h"

#include <cmath>
#include <cstddef>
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

void add_occurrences(const unsigned char *bytes, std::size_t length, occurrence_table *table)
{
    for (std::size_t i = 0; i < length; ++i)
        ++(*table)[bytes[i]];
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
            weighted_sum =
                static_cast<float>(std::fma(c, std::log2(c), static_cast<double>(weighted_sum)));
        }
    }
    // Nothing counted has no entropy: say so rather than compute 0 / 0.
    if (total == 0)
        return {0, std::numeric_limits<float>::quiet_NaN()};

    const double log_total = std::log2(static_cast<double>(total));
    const float mean = weighted_sum / static_cast<float>(total);
    return {total, static_cast<float>(log_total - static_cast<double>(mean))};
}
