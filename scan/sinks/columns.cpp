#include "columns.h"

#include <algorithm>

namespace {

// The smallest c from 0 to limit for which holds(c) is true, holds being
// false and then true as c grows; limit when it is never true below it.
template <typename Predicate> int first_where(int limit, Predicate holds)
{
    int low = 0;
    int high = limit;
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (holds(middle))
            high = middle;
        else
            low = middle + 1;
    }
    return low;
}

} // namespace

std::uint64_t figure_units(float bits_per_byte)
{
    // Scaling by a power of two is exact in double; the conversion drops
    // only what lies below a unit. A figure is 0 to 8 but for rounding.
    const double bits = std::clamp(static_cast<double>(bits_per_byte), 0.0, 8.0);
    return static_cast<std::uint64_t>(
        bits * static_cast<double>(std::uint64_t{1} << figure_fraction_bits));
}

std::uint64_t figure_sum::quotient(std::uint64_t count) const
{
    // Long division a bit at a time: the remainder stays below count, and
    // the bit shifted out of it, when set, makes it count or more.
    std::uint64_t remainder = 0;
    std::uint64_t quotient = 0;
    for (int bit = 127; bit >= 0; --bit) {
        const std::uint64_t word = bit >= 64 ? high_ : low_;
        const bool carried = (remainder >> 63) != 0;
        remainder = (remainder << 1) | ((word >> (bit % 64)) & 1);
        quotient <<= 1;
        if (carried || remainder >= count) {
            remainder -= count;
            quotient |= 1;
        }
    }
    return quotient;
}

column_binner::column_binner(std::int64_t total_size, int columns)
    : total_size_(total_size), columns_(static_cast<std::size_t>(columns))
{
}

column_reach column_binner::reach(std::int64_t total_size, int columns, const block &next)
{
    // Column c starts at c * total / count, taken apart so that no product
    // exceeds count squared: c * (total / count) + c * (total % count) / count.
    const std::int64_t count = columns;
    const std::int64_t whole = total_size / count;
    const std::int64_t part = total_size % count;
    const auto start_floor = [&](std::int64_t c) { return c * whole + c * part / count; };
    const auto start_ceiling = [&](std::int64_t c) {
        return c * whole + (c * part + count - 1) / count;
    };

    // Column c overlaps the block when c * total / count < end and
    // (c + 1) * total / count > offset, which hold of the start's floor and
    // ceiling, integers, as of the real number itself.
    const std::int64_t end = next.offset + next.length;
    const int first =
        std::min(first_where(columns, [&](int c) { return start_ceiling(c + 1) > next.offset; }),
                 columns - 1);
    const int last = first_where(columns, [&](int c) { return start_floor(c) >= end; }) - 1;
    return {first, last};
}

namespace {

void count_block(const block &next, std::uint64_t units, column_range *column)
{
    column->low = std::min(column->low, next.bits_per_byte);
    column->high = std::max(column->high, next.bits_per_byte);
    ++column->blocks;
    column->sum.add(units);
}

} // namespace

void column_range::join(const column_range &other)
{
    low = std::min(low, other.low);
    high = std::max(high, other.high);
    blocks += other.blocks;
    sum.add(other.sum);
}

void column_binner::add(const block &next)
{
    const column_reach columns = reach(total_size_, static_cast<int>(columns_.size()), next);
    const std::uint64_t units = figure_units(next.bits_per_byte);
    for (int c = columns.first; c <= columns.last; ++c)
        count_block(next, units, &columns_[static_cast<std::size_t>(c)]);
}

void column_binner::join(const column_stretch &stretch)
{
    for (std::size_t i = 0; i < stretch.columns_.size(); ++i)
        columns_[static_cast<std::size_t>(stretch.first_) + i].join(stretch.columns_[i]);
}

column_stretch::column_stretch(std::int64_t total_size, int columns)
    : total_size_(total_size), count_(columns)
{
}

void column_stretch::add(const block &next)
{
    const column_reach columns = column_binner::reach(total_size_, count_, next);
    if (columns.last < columns.first)
        return;
    if (columns_.empty())
        first_ = columns.first;
    const auto needed = static_cast<std::size_t>(columns.last - first_ + 1);
    if (columns_.size() < needed)
        columns_.resize(needed);
    const std::uint64_t units = figure_units(next.bits_per_byte);
    for (int c = columns.first; c <= columns.last; ++c)
        count_block(next, units, &columns_[static_cast<std::size_t>(c - first_)]);
}
