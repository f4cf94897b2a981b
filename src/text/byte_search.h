// Byte searches of our own, sixteen bytes at a time where SSE2 is there (every x86-64): the C runtime's memchr is a
// byte-at-a-time loop in some runtimes the program meets, and the load and the rewrite scan texts of up to a gigabyte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vantrel {

// The first occurrence of needle in text at or after from, exact bytes; npos when there is none.
// An empty needle is found at from (when from <= text.size()), as std::string_view::find does.
std::size_t findBytes(std::string_view text, std::string_view needle, std::size_t from = 0);

// The first byte in [p, end) that is CR, LF or NUL, or end.
inline const char* findLineByte(const char* p, const char* end) {
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n'), zero = _mm_setzero_si128();
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i hit =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)), _mm_cmpeq_epi8(v, zero));
        if (const int bits = _mm_movemask_epi8(hit)) return p + __builtin_ctz(static_cast<unsigned>(bits));
        p += 16;
    }
#endif
    while (p < end && *p != '\r' && *p != '\n' && *p != '\0') ++p;
    return p;
}

// The first byte in [p, end) equal to c, or end.
inline const char* findByte(const char* p, const char* end, char c) {
#if defined(__SSE2__)
    const __m128i want = _mm_set1_epi8(c);
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        if (const int bits = _mm_movemask_epi8(_mm_cmpeq_epi8(v, want)))
            return p + __builtin_ctz(static_cast<unsigned>(bits));
        p += 16;
    }
#endif
    while (p < end && *p != c) ++p;
    return p;
}

// The first byte in [p, end) that is CR or LF, or end.
inline const char* findBreakByte(const char* p, const char* end) {
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        if (const int bits = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf))))
            return p + __builtin_ctz(static_cast<unsigned>(bits));
        p += 16;
    }
#endif
    while (p < end && *p != '\r' && *p != '\n') ++p;
    return p;
}

// The length of the common start of a and b (at most n bytes each), eight bytes at a time.
inline std::size_t commonPrefix(const char* a, const char* b, std::size_t n) {
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t x, y;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        if (x != y) break;
    }
    while (i < n && a[i] == b[i]) ++i;
    return i;
}

// The length of the common end of a[0, na) and b[0, nb), at most n bytes.
inline std::size_t commonSuffix(const char* a, std::size_t na, const char* b, std::size_t nb, std::size_t n) {
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t x, y;
        std::memcpy(&x, a + na - i - 8, 8);
        std::memcpy(&y, b + nb - i - 8, 8);
        if (x != y) break;
    }
    while (i < n && a[na - 1 - i] == b[nb - 1 - i]) ++i;
    return i;
}

inline bool containsByte(const char* p, std::size_t n, char c) { return findByte(p, p + n, c) != p + n; }

// How many times c occurs in text.
std::size_t countByte(std::string_view text, char c);

// Adds to nuls the NUL bytes of text, and to control its control bytes: those below 32 but TAB, LF and CR (NUL
// among them), and DEL.
void countControlBytes(std::string_view text, std::size_t& nuls, std::size_t& control);

}  // namespace vantrel
