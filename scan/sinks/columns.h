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

    // Adds another sum: that of other blocks.
    void add(const figure_sum &other)
    {
        add(other.low_);
        high_ += other.high_;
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

    // Takes in the blocks that other counted, of the same column.
    void join(const column_range &other);
};

// More than any terminal or plot is wide, and small enough that a column's
// place is computed in 64 bits without overflow.
inline constexpr int most_columns = 1 << 16;

// The columns that a block's bytes overlap, first to last, as
// column_binner lays them out.
struct column_reach {
    int first;
    int last;
};

class column_binner;

// The columns that a stretch of a file's consecutive blocks overlap, from
// the first block's first column on: figures that join, in any thread,
// into the file's column_binner as if each block were added to it.
class column_stretch {
public:
    // As column_binner's.
    column_stretch(std::int64_t total_size, int columns);

    // The stretch's next block, in offset order.
    void add(const block &next);

private:
    friend class column_binner;
    std::int64_t total_size_;
    int count_;
    int first_ = 0;                     // the column of columns_[0]
    std::vector<column_range> columns_; // from first_ on
};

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

    // The blocks of a stretch of the same file, the same columns wide.
    void join(const column_stretch &stretch);

    const std::vector<column_range> &columns() const { return columns_; }

    // The columns of count columns over total_size bytes that next overlaps.
    static column_reach reach(std::int64_t total_size, int count, const block &next);

private:
    std::int64_t total_size_;
    std::vector<column_range> columns_;
};

#endif
