// The weighted sums through the C library's std::fma, on every target.
#include "weighted_sums.h"

void weighted_sums(const occurrence_table *tables, totals_at_once *totals, sums_at_once *sums)
{
    add_weighted_sums(tables, totals, sums);
}
