/*
 * Works out entropies in full groups of tables_at_once through weighted_sums, then the rest
 * singly; both ways finish in entropy_from_sum.
 */
#include "entropy.h"
#include "weighted_sums.h"

void entropy_of_each(const occurrence_table *tables, std::size_t count, entropy_result *results)
{
    std::size_t first = 0;
    for (; first + tables_at_once <= count; first += tables_at_once) {
        totals_at_once totals;
        sums_at_once sums;
        weighted_sums(tables + first, &totals, &sums);
        for (std::size_t t = 0; t < tables_at_once; ++t)
            results[first + t] = entropy_from_sum(totals[t], sums[t]);
    }
    // Fewer than tables_at_once remain, too few for another group.
    for (; first < count; ++first)
        results[first] = entropy(&tables[first]);
}
