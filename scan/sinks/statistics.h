// The figures beside the entropy, those of the classic randomness tests:
// each from the table of a stretch's bytes and, for the serial correlation
// and pi, from its byte_sums. Each is worked out from exact integer sums,
// converted to double and divided once, so every system prints the same;
// none is defined for no bytes.
#ifndef ENTROPY_SCAN_STATISTICS_H
#define ENTROPY_SCAN_STATISTICS_H

#include <optional>

#include "byte_sums.h"
#include "entropy.h"

// Pearson's chi-square of the counts against the uniform distribution.
std::optional<double> chi_square(const occurrence_table &table);

// The probability that truly random bytes, as many, give a chi-square at
// least as large: Q(255/2, chi2/2).
std::optional<double> chi_square_probability(const occurrence_table &table);

// The mean of the bytes.
std::optional<double> byte_mean(const occurrence_table &table);

// The correlation of each byte with the next, the last with the first;
// none either when all the bytes are equal.
std::optional<double> serial_correlation(const occurrence_table &table, const byte_sums &sums);

// 4 times the share of 6-byte groups whose point lies in the circle, and
// its distance from pi in percent of pi; none without a whole group.
std::optional<double> monte_carlo_pi(const byte_sums &sums);
std::optional<double> monte_carlo_pi_error(const byte_sums &sums);

// The number of byte values that occur.
int distinct_values(const occurrence_table &table);

#endif
