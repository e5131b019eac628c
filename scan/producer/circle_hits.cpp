#include "circle_hits.h"

namespace {

// The difference's top bit is then the hit.
constexpr std::uint64_t mask_24 = circle_radius;

std::uint64_t hit_of(std::uint64_t x, std::uint64_t y)
{
    return (x * x + y * y - circle_outside) >> 63;
}

// The 8 bytes from bytes, the first the most significant: compilers make
// it one load, byte-swapped where the system is little-endian.
std::uint64_t big_endian_64(const unsigned char *bytes)
{
    return std::uint64_t{bytes[0]} << 56 | std::uint64_t{bytes[1]} << 48 |
           std::uint64_t{bytes[2]} << 40 | std::uint64_t{bytes[3]} << 32 |
           std::uint64_t{bytes[4]} << 24 | std::uint64_t{bytes[5]} << 16 |
           std::uint64_t{bytes[6]} << 8 | std::uint64_t{bytes[7]};
}

std::uint64_t big_endian_24(const unsigned char *bytes)
{
    return std::uint64_t{bytes[0]} << 16 | std::uint64_t{bytes[1]} << 8 | bytes[2];
}

} // namespace

std::int64_t circle_hits_plain(const unsigned char *bytes, std::size_t groups)
{
    if (groups == 0)
        return 0;
    // Each group but the last is read in 8 bytes, 2 of the next group's.
    std::uint64_t hits = 0;
    for (std::size_t group = 0; group + 1 < groups; ++group) {
        const std::uint64_t both = big_endian_64(bytes + group * 6);
        hits += hit_of(both >> 40, both >> 16 & mask_24);
    }
    const unsigned char *last = bytes + (groups - 1) * 6;
    hits += hit_of(big_endian_24(last), big_endian_24(last + 3));
    return static_cast<std::int64_t>(hits);
}
