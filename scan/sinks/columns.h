// A file's blocks binned to the columns of a chart: each column keeps the
// lowest and highest figure of the blocks in it, so that no spike is lost
// however many blocks share a column.
#ifndef ENTROPY_SCAN_COLUMNS_H
#define ENTROPY_SCAN_COLUMNS_H

#include <cstdint>
#include <limits>
#include <vector>

#include "blocks.h"

struct column_range {
    float low = std::numeric_limits<float>::infinity();
    float high = -std::numeric_limits<float>::infinity();

    // No block fell in the column: only an empty file's columns stay so.
    bool empty() const { return low > high; }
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
