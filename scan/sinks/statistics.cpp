/*
 * Sums the table in exact wide_count arithmetic and goes over to double late, so that large counts
 * lose nothing on the way. Some figures build on others: chi_square_probability starts from
 * chi_square, and monte_carlo_pi_error from monte_carlo_pi, each handing on its nullopt. A figure
 * whose divisor would be zero is nullopt, so callers must test before they read it.
 */
#include "statistics.h"

#include <algorithm>
#include <boost/math/special_functions/gamma.hpp>
#include <cmath>
#include <numbers>

namespace {

// The sums a table gives: its bytes, their sum and the sum of their squares.
struct table_sums {
    wide_count count = 0;
    wide_count sum = 0;
    wide_count squares = 0;
};

table_sums sums_of(const occurrence_table &table)
{
    table_sums sums;
    for (unsigned value = 0; value < 256; ++value) {
        // Counts must not be negative: the cast would turn -1 into a huge number.
        const auto count = wide_count(static_cast<std::uint64_t>(table[value]));
        sums.count += count;
        sums.sum += count * value;
        sums.squares += count * value * value;
    }
    return sums;
}

// Takes the smaller from the larger and puts the sign on the double, so no wide_count has to hold
// a negative number: 3 and 5 give -2.
double signed_double(wide_count minuend, wide_count subtrahend)
{
    return minuend >= subtrahend ? to_double(minuend - subtrahend)
                                 : -to_double(subtrahend - minuend);
}

} // namespace

std::optional<double> chi_square(const occurrence_table &table)
{
    // The sum over b of (c_b - N/256)^2 / (N/256) is (256 * sum c_b^2 - N^2) / N.
    wide_count squares = 0;
    wide_count count = 0;
    for (const std::int64_t value : table) {
        const auto c = wide_count(static_cast<std::uint64_t>(value));
        squares += c * c;
        count += c;
    }
    if (count == 0)
        return std::nullopt;
    // 256 * squares is never less than count * count (Cauchy-Schwarz), so the difference cannot
    // fall below zero. 256 equal bytes give (256 * 65536 - 65536) / 256 = 65280.
    return to_double(256 * squares - count * count) / to_double(count);
}

std::optional<double> chi_square_probability(const occurrence_table &table)
{
    const std::optional<double> chi2 = chi_square(table);
    if (!chi2)
        return std::nullopt;
    return boost::math::gamma_q(255.0 / 2, *chi2 / 2);
}

std::optional<double> byte_mean(const occurrence_table &table)
{
    const table_sums sums = sums_of(table);
    if (sums.count == 0)
        return std::nullopt;
    return to_double(sums.sum) / to_double(sums.count);
}

std::optional<double> serial_correlation(const occurrence_table &table, const byte_sums &sums)
{
    const table_sums totals = sums_of(table);
    const wide_count square_of_sum = totals.sum * totals.sum;
    const wide_count spread = totals.count * totals.squares;
    if (spread == square_of_sum)
        return std::nullopt; // no bytes, or all equal
    // The numerator can be negative, the divisor cannot. Bytes 0 and 2 have count 2, sum 2,
    // squares 4 and products 0: (0 - 4) / (8 - 4) = -1.
    return signed_double(totals.count * sums.circular_products(), square_of_sum) /
           to_double(spread - square_of_sum);
}

std::optional<double> monte_carlo_pi(const byte_sums &sums)
{
    if (sums.groups() == 0)
        return std::nullopt;
    return static_cast<double>(4 * sums.hits()) / static_cast<double>(sums.groups());
}

std::optional<double> monte_carlo_pi_error(const byte_sums &sums)
{
    const std::optional<double> pi = monte_carlo_pi(sums);
    if (!pi)
        return std::nullopt;
    // An estimate of 3 gives about 4.51.
    return 100 * (std::fabs(*pi - std::numbers::pi) / std::numbers::pi);
}

int distinct_values(const occurrence_table &table)
{
    return static_cast<int>(
        std::count_if(table.begin(), table.end(), [](std::int64_t count) { return count != 0; }));
}
