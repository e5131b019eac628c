// The weighted sum of entropy, the sum of c log2 c over a table's counts,
// as entropy works it out, for several tables at once.
#ifndef ENTROPY_WEIGHTED_SUMS_H
#define ENTROPY_WEIGHTED_SUMS_H

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "entropy.h"

// log2 of each count up to that of a block of 4 KiB, worked out once: a
// block's table takes 256 of them, which cost more than its count. Each is
// std::log2's own result, so the figures stay the same to the bit.
inline constexpr std::size_t tabled_logs = std::size_t{1} << 12;

inline double log2_of_count(std::int64_t count)
{
    static const std::array<double, tabled_logs + 1> logs = [] {
        std::array<double, tabled_logs + 1> worked_out{};
        for (std::size_t c = 1; c <= tabled_logs; ++c)
            worked_out[c] = std::log2(static_cast<double>(c));
        return worked_out;
    }();
    return static_cast<std::uint64_t>(count) <= tabled_logs ? logs[static_cast<std::size_t>(count)]
                                                            : std::log2(static_cast<double>(count));
}

// Tables whose sums are worked out together: their chains of steps take
// turns, as each step waits on the one before in its own chain.
inline constexpr std::size_t tables_at_once = 4;

using totals_at_once = std::array<std::int64_t, tables_at_once>;
using sums_at_once = std::array<float, tables_at_once>;

// The totals and weighted sums of tables_at_once tables from tables, each
// exactly as entropy makes its own. Always inlined, so that a caller built
// for the processor's fused multiply-add gets the instruction in place of
// the C library's call.
[[gnu::always_inline]] inline void add_weighted_sums(const occurrence_table *tables,
                                                     totals_at_once *totals, sums_at_once *sums)
{
    *totals = {};
    *sums = {};
    for (std::size_t value = 0; value < 256; ++value)
        for (std::size_t t = 0; t < tables_at_once; ++t) {
            const std::int64_t count = tables[t][value];
            (*totals)[t] += count;
            // A count of 0 adds 0 times log2_of_count(0), which is 0: the
            // sum stays as it is, to the bit, with no branch.
            (*sums)[t] = static_cast<float>(std::fma(
                static_cast<double>(count), log2_of_count(count), static_cast<double>((*sums)[t])));
        }
}

// add_weighted_sums, through the processor's fused multiply-add where the
// build has a unit that asks the processor for it, else through the C
// library's std::fma.
void weighted_sums(const occurrence_table *tables, totals_at_once *totals, sums_at_once *sums);

#endif
