#include "circle_hits.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// x and y are 24-bit: a point lies in the circle when x^2 + y^2, below
// 2^49, is less than this, so the difference's top bit is the hit.
constexpr std::uint64_t radius = (std::uint64_t{1} << 24) - 1;
constexpr std::uint64_t outside = radius * radius + 1;
constexpr std::uint64_t mask_24 = radius;

std::uint64_t hit_of(std::uint64_t x, std::uint64_t y)
{
    return (x * x + y * y - outside) >> 63;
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

#if defined(__SSE2__)

// Two groups a step, each in a 64-bit lane: its three 16-bit words, byte-
// swapped, laid out so that one 32-bit lane holds x's bytes and the next
// y's, squared by the unit's 32 x 32 -> 64-bit multiply. x86 is
// little-endian, which the words' order here assumes.
std::int64_t circle_hits(const unsigned char *bytes, std::size_t groups)
{
    const __m128i low_24 =
        _mm_set_epi32(0, static_cast<int>(mask_24), 0, static_cast<int>(mask_24));
    const __m128i minus_outside = _mm_set1_epi64x(-static_cast<long long>(outside));
    __m128i hits = _mm_setzero_si128();
    std::size_t group = 0;
    for (; group + 2 <= groups; group += 2) {
        const unsigned char *pair = bytes + group * 6;
        // The second group read from 2 bytes before it, so that no read
        // passes the pair's 12 bytes.
        const __m128i first = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(pair));
        const __m128i second = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(pair + 4));
        __m128i words = _mm_unpacklo_epi64(first, second);
        // Words w0 w1 w2 of a group to w1 w0 w2 w1: byte-swapped, the
        // lanes b0 b1 b2 b3 and b2 b3 b4 b5, most significant first.
        words = _mm_shufflelo_epi16(words, _MM_SHUFFLE(1, 2, 0, 1));
        words = _mm_shufflehi_epi16(words, _MM_SHUFFLE(2, 3, 1, 2));
        words = _mm_or_si128(_mm_slli_epi16(words, 8), _mm_srli_epi16(words, 8));
        const __m128i x = _mm_srli_epi32(words, 8);
        const __m128i y = _mm_and_si128(_mm_srli_epi64(words, 32), low_24);
        const __m128i difference =
            _mm_add_epi64(_mm_add_epi64(_mm_mul_epu32(x, x), _mm_mul_epu32(y, y)), minus_outside);
        hits = _mm_add_epi64(hits, _mm_srli_epi64(difference, 63));
    }
    alignas(16) std::uint64_t lanes[2];
    _mm_store_si128(reinterpret_cast<__m128i *>(lanes), hits);
    return static_cast<std::int64_t>(lanes[0] + lanes[1]) +
           circle_hits_plain(bytes + group * 6, groups - group);
}

#else

std::int64_t circle_hits(const unsigned char *bytes, std::size_t groups)
{
    return circle_hits_plain(bytes, groups);
}

#endif
