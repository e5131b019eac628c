// A file's blocks binned to the columns of a chart: each column keeps the
// lowest and highest figure of the blocks in it, so that no spike is lost
// however many blocks share a column, and the sum of their figures, so that
// its mean shows the level most of them have.
#ifndef ENTROPY_SCAN_COLUMNS_H
#define ENTROPY_SCAN_COLUMNS_H

#include <cstdint>
#include <limits>
#include <vector>

#include "blocks.h"

// A block's figure in whole units of 2^-figure_fraction_bits bit a byte,
// rounded down: exact for figures of 1/2 or more, and fine enough below,
// so that a column's sum and mean are integers, the same on every system.
inline constexpr int figure_fraction_bits = 24;
std::uint64_t figure_units(float bits_per_byte);

// A sum of figure units over any number of blocks, in two 64-bit words, as
// 2^54 blocks of 8 bits a byte would overflow one.
class figure_sum {
public:
    void add(std::uint64_t units)
    {
        low_ += units;
        high_ += low_ < units ? 1 : 0;
    }

    // The sum divided by count, more than 0, rounded down; the quotient of
    // a sum of count figures fits 64 bits.
    std::uint64_t quotient(std::uint64_t count) const;

private:
    std::uint64_t high_ = 0;
    std::uint64_t low_ = 0;
};

struct column_range {
    column_range() = default;
    // A column of these figures, of no block counted: as a chart reads it.
    column_range(float lowest, float highest) : low(lowest), high(highest) {}

    float low = std::numeric_limits<float>::infinity();
    float high = -std::numeric_limits<float>::infinity();
    std::uint64_t blocks = 0; // those overlapping the column
    figure_sum sum;           // of their figure_units

    // No block fell in the column: only an empty file's columns stay so.
    bool empty() const { return low > high; }

    // The mean of the blocks' figure units, rounded down; 0 when empty.
    std::uint64_t mean_units() const { return blocks == 0 ? 0 : sum.quotient(blocks); }
};

// More than any terminal or plot is wide, and small enough that a column's
// place is computed in 64 bits without overflow.
inline constexpr int most_columns = 1 << 16;

class column_binner {
public:
    // The file's total_size bytes are laid evenly across columns columns,
    // 1 to most_columns: column c spans the bytes from c * total_size /
    // columns up to (c + 1) * total_size / columns, as real numbers.
    column_binner(std::int64_t total_size, int columns);

    // Counts the block's figure in every column its bytes overlap: a large
    // block in several, a small one in one, or in two when it straddles
    // their border. So when there are more columns than blocks no column is
    // left empty. Bytes past total_size, as of a file that grew while it
    // was read, count in the last column.
    void add(const block &next);

    const std::vector<column_range> &columns() const { return columns_; }

private:
    std::int64_t total_size_;
    std::vector<column_range> columns_;
};

#endif
