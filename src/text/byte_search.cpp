// Sixteen bytes at a time where SSE2 is there (every x86-64), a plain loop elsewhere.
#include "text/byte_search.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vantrel {

namespace {

constexpr std::size_t npos = std::string_view::npos;

bool sameTail(const char* at, std::string_view needle) {
    for (std::size_t i = 1; i + 1 < needle.size(); ++i)
        if (at[i] != needle[i]) return false;
    return true;
}

std::size_t findPlain(const char* p, std::size_t n, std::string_view needle, std::size_t from) {
    const std::size_t last = needle.size() - 1;
    for (std::size_t i = from; i + last < n; ++i)
        if (p[i] == needle[0] && p[i + last] == needle[last] && sameTail(p + i, needle)) return i;
    return npos;
}

}  // namespace

std::size_t findBytes(std::string_view text, std::string_view needle, std::size_t from) {
    const std::size_t n = text.size(), m = needle.size();
    if (from > n) return npos;
    if (m == 0) return from;
    if (m > n - from) return npos;
    const char* p = text.data();
    std::size_t i = from;
#if defined(__SSE2__)
    // Candidates are the places where both the first and the last byte of the needle match; a whole
    // block of sixteen places is tested at once and the rare candidates are checked byte by byte.
    const std::size_t last = m - 1;
    const __m128i first = _mm_set1_epi8(needle[0]);
    const __m128i final = _mm_set1_epi8(needle[last]);
    for (; i + last + 16 <= n; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + last));
        unsigned mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, final))));
        while (mask) {
            const unsigned bit = static_cast<unsigned>(__builtin_ctz(mask));
            if (sameTail(p + i + bit, needle)) return i + bit;
            mask &= mask - 1;
        }
    }
#endif
    return findPlain(p, n, needle, i);
}

std::size_t countByte(std::string_view text, char c) {
    std::size_t n = 0, i = 0;
#if defined(__SSE2__)
    // Each byte's matches summed in sixteen byte-wide counters (a match compares as -1), emptied into the total
    // before any can pass 255.
    const __m128i want = _mm_set1_epi8(c), zero = _mm_setzero_si128();
    while (i + 16 <= text.size()) {
        __m128i sums = zero;
        for (int k = 0; k < 255 && i + 16 <= text.size(); ++k, i += 16)
            sums = _mm_sub_epi8(sums, _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i)), want));
        const __m128i halves = _mm_sad_epu8(sums, zero);
        n += static_cast<std::size_t>(_mm_cvtsi128_si32(halves)) + static_cast<std::size_t>(_mm_extract_epi16(halves, 4));
    }
#endif
    for (; i < text.size(); ++i) n += text[i] == c;
    return n;
}

// A text may be tens of megabytes: sixteen bytes at a time where SSE2 is there, a definition's TABs and line
// ends costing nothing extra.
void countControlBytes(std::string_view text, std::size_t& nuls, std::size_t& control) {
    std::size_t i = 0;
#if defined(__SSE2__)
    // Sixteen at a time: bytes up to 0x1F but TAB, LF and CR, and DEL; NULs apart.
    const __m128i top = _mm_set1_epi8(0x1F), tab = _mm_set1_epi8('\t'), lf = _mm_set1_epi8('\n'),
                  cr = _mm_set1_epi8('\r'), del = _mm_set1_epi8(0x7F), zero = _mm_setzero_si128();
    for (; i + 16 <= text.size(); i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
        const __m128i below = _mm_cmpeq_epi8(_mm_min_epu8(v, top), v);
        const __m128i blank = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, tab), _mm_cmpeq_epi8(v, lf)), _mm_cmpeq_epi8(v, cr));
        const int odd = _mm_movemask_epi8(_mm_or_si128(_mm_andnot_si128(blank, below), _mm_cmpeq_epi8(v, del)));
        if (odd == 0) continue;
        control += static_cast<std::size_t>(__builtin_popcount(static_cast<unsigned>(odd)));
        nuls += static_cast<std::size_t>(__builtin_popcount(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, zero)))));
    }
#endif
    for (; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        nuls += c == 0;
        control += (c < 0x20 && c != '\t' && c != '\r' && c != '\n') || c == 0x7F;
    }
}

}  // namespace vantrel
