#include "wide_count.h"

#include <bit>
#include <cmath>
#include <cstdint>

double to_double(const wide_count &value)
{
    constexpr std::uint64_t all_ones = ~std::uint64_t{0};
    const auto high = static_cast<std::uint64_t>(value >> 64);
    const auto low = static_cast<std::uint64_t>(value & all_ones);
    if (high == 0)
        return static_cast<double>(low);
    // The top 64 bits, the bits shifted out kept as one sticky bit, far
    // below where 53 bits round: their conversion rounds as the whole's.
    const int shift = 64 - std::countl_zero(high);
    const std::uint64_t sticky = (low & (all_ones >> (64 - shift))) != 0 ? 1 : 0;
    // A shift of 64 bits is undefined: with high's top bit set, low is all
    // shifted out.
    const std::uint64_t kept = shift == 64 ? 0 : low >> shift;
    const std::uint64_t top = (shift == 64 ? high : high << (64 - shift)) | kept | sticky;
    return std::ldexp(static_cast<double>(top), shift);
}
