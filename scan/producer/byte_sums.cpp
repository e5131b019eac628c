#include "byte_sums.h"

#include "circle_hits.h"

#include <algorithm>

namespace {

// Products are below 2^16, so a 32-bit sum of this many cannot overflow,
// and sums of 32 bits are the ones a vector unit adds fastest.
constexpr std::size_t products_chunk = std::size_t{1} << 16;

// A loop of a fixed count, a multiple of every vector's width, is one that
// gcc vectorizes at -O2 too, where it wants no scalar remainder.
constexpr std::size_t products_block = 256;

// The products of each of products_block bytes with the next.
std::uint32_t block_products(const unsigned char *bytes)
{
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < products_block; ++i)
        sum += std::uint32_t{bytes[i]} * bytes[i + 1];
    return sum;
}

} // namespace

byte_sums::byte_sums(unsigned wanted, std::int64_t offset)
    : wanted_(wanted),
      lead_wanted_(static_cast<int>((pi_group_size - offset % pi_group_size) % pi_group_size))
{
}

void byte_sums::add(const unsigned char *bytes, std::size_t length)
{
    if (length == 0)
        return;
    if ((wanted_ & serial_sums) != 0)
        add_products(bytes, length);
    if ((wanted_ & pi_sums) != 0)
        add_groups(bytes, length);
}

void byte_sums::add_products(const unsigned char *bytes, std::size_t length)
{
    if (!any_) {
        any_ = true;
        first_ = bytes[0];
    } else {
        products_ += unsigned{last_} * bytes[0];
    }
    for (std::size_t done = 0; done + 1 < length;) {
        const std::size_t end = std::min(length - 1, done + products_chunk);
        std::uint32_t sum = 0;
        std::size_t i = done;
        for (; i + products_block <= end; i += products_block)
            sum += block_products(bytes + i);
        for (; i < end; ++i)
            sum += std::uint32_t{bytes[i]} * bytes[i + 1];
        products_ += sum;
        done = end;
    }
    last_ = bytes[length - 1];
}

void byte_sums::add_groups(const unsigned char *bytes, std::size_t length)
{
    while (lead_length_ < lead_wanted_ && length != 0) {
        lead_[static_cast<std::size_t>(lead_length_++)] = *bytes++;
        --length;
    }
    while (tail_length_ != 0 && length != 0) {
        tail_[static_cast<std::size_t>(tail_length_++)] = *bytes++;
        --length;
        if (tail_length_ == pi_group_size) {
            score(tail_.data());
            tail_length_ = 0;
        }
    }
    if (tail_length_ != 0)
        return; // the bytes all went to the group begun
    // Counted in locals: the bytes could alias the members.
    const std::size_t groups = length / pi_group_size;
    const std::int64_t hits = circle_hits(bytes, groups);
    groups_ += static_cast<std::int64_t>(groups);
    hits_ += hits;
    bytes += groups * pi_group_size;
    length -= groups * pi_group_size;
    std::copy(bytes, bytes + length, tail_.begin());
    tail_length_ = static_cast<int>(length);
}

void byte_sums::score(const unsigned char *group)
{
    ++groups_;
    hits_ += circle_hits(group, 1);
}

void byte_sums::join(const byte_sums &next)
{
    if (next.any_) {
        if (any_)
            products_ += unsigned{last_} * next.first_;
        else
            first_ = next.first_;
        products_ += next.products_;
        last_ = next.last_;
        any_ = true;
    }
    // next's lead ends the group that this stretch's tail, or lead when it
    // never reached a group's start, began.
    const bool in_lead = lead_length_ < lead_wanted_;
    auto &open = in_lead ? lead_ : tail_;
    int &open_length = in_lead ? lead_length_ : tail_length_;
    std::copy(next.lead_.begin(), next.lead_.begin() + next.lead_length_,
              open.begin() + open_length);
    open_length += next.lead_length_;
    if (next.lead_length_ < next.lead_wanted_)
        return; // next lies within that group
    if (!in_lead && open_length == pi_group_size)
        score(open.data());
    groups_ += next.groups_;
    hits_ += next.hits_;
    std::copy(next.tail_.begin(), next.tail_.begin() + next.tail_length_, tail_.begin());
    tail_length_ = next.tail_length_;
}

wide_count byte_sums::circular_products() const
{
    return any_ ? products_ + unsigned{last_} * first_ : wide_count(0);
}
