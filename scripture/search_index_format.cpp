/*
 * Boils a run of bytes down to one 64-bit value: eight 32-bit sums are gathered, by 16-byte blocks
 * where SSE2 is there and then byte by byte, and mixed together.
 */
#include "scripture/search_index_format.h"
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace lectoran {

uint64_t checksum_of(const unsigned char* p, size_t n) {
    uint32_t a[4] = {0, 0, 0, 0}, b[4] = {0, 0, 0, 0};
    size_t i = 0;
#ifdef __SSE2__
    __m128i sum = _mm_setzero_si128(), sums = _mm_setzero_si128();
    // Four blocks a turn, then one at a time: the same sums.
    auto at = [p](size_t k) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k)); };
    for (; i + 64 <= n; i += 64) {
        const __m128i v0 = at(i), v1 = at(i + 16), v2 = at(i + 32), v3 = at(i + 48);
        sum = _mm_add_epi32(sum, v0);
        // Added after every block, so of three blocks the first counts three times and the last
        // once: swapping two unequal blocks changes this sum though not the other.
        sums = _mm_add_epi32(sums, sum);
        sum = _mm_add_epi32(sum, v1);
        sums = _mm_add_epi32(sums, sum);
        sum = _mm_add_epi32(sum, v2);
        sums = _mm_add_epi32(sums, sum);
        sum = _mm_add_epi32(sum, v3);
        sums = _mm_add_epi32(sums, sum);
    }
    for (; i + 16 <= n; i += 16) {
        sum = _mm_add_epi32(sum, at(i));
        sums = _mm_add_epi32(sums, sum);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(a), sum);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(b), sums);
#endif
    for (; i < n; ++i) {
        // After the blocks i is a multiple of 16, so of 18 bytes the last two go to lanes 0 and 1.
        a[i % 4] += p[i];
        b[i % 4] += a[i % 4];
    }
    // Zero bytes leave every sum at 0; only the length tells such runs apart.
    uint64_t h = 0x243F6A8885A308D3ULL ^ n;
    for (int k = 0; k < 4; ++k) {
        h = (h ^ a[k]) * 0x9E3779B97F4A7C15ULL;
        h = (h ^ b[k]) * 0x9E3779B97F4A7C15ULL;
        // A multiplication carries changes only upward; this brings high bits back down.
        h ^= h >> 29;
    }
    return h;
}

}  // namespace lectoran
