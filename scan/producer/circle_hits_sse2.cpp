#include "circle_hits.h"

#include <emmintrin.h>

// Two groups a step, each in a 64-bit lane: its three 16-bit words, byte-
// swapped, laid out so that one 32-bit lane holds x's bytes and the next
// y's, squared by the unit's 32 x 32 -> 64-bit multiply. x86 is
// little-endian, which the words' order here assumes.
std::int64_t circle_hits(const unsigned char *bytes, std::size_t groups)
{
    const __m128i low_24 =
        _mm_set_epi32(0, static_cast<int>(circle_radius), 0, static_cast<int>(circle_radius));
    const __m128i minus_outside = _mm_set1_epi64x(-static_cast<long long>(circle_outside));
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
