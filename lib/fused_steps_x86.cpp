// The weighted sums through the FMA instruction on the x86 processors that
// have it, chosen as the program runs: a build for every x86-64 processor
// calls the C library for each fused step, and that call, not the step,
// was most of the time of a block's entropy. The instruction rounds once,
// as std::fma does, so the sums are the same to the bit.
#include "weighted_sums.h"

namespace {

[[gnu::target("fma")]] void weighted_sums_by_instruction(const occurrence_table *tables,
                                                         totals_at_once *totals, sums_at_once *sums)
{
    add_weighted_sums(tables, totals, sums);
}

} // namespace

void weighted_sums(const occurrence_table *tables, totals_at_once *totals, sums_at_once *sums)
{
    static const bool has_fma = __builtin_cpu_supports("fma");
    if (has_fma)
        weighted_sums_by_instruction(tables, totals, sums);
    else
        add_weighted_sums(tables, totals, sums);
}
