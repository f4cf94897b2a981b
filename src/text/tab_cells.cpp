// The TAB cell rule over bytes: cells counted and TABs expanded sixteen bytes at a time.
#include "text/tab_cells.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "text/byte_search.h"

namespace vantrel {

namespace {

// The cell after n bytes at p that begin at cell col. Sixteen bytes at a time: a long line costs about
// a nanosecond per TAB and a fraction of one per other byte.
std::size_t cellsAfter(const char* p, std::size_t n, std::size_t col) {
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i tab = _mm_set1_epi8('\t');
    for (; i + 16 <= n; i += 16) {
        auto m = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)), tab)));
        std::size_t done = i;  // bytes before this one are counted
        for (; m; m &= m - 1) {
            const std::size_t t = i + static_cast<std::size_t>(__builtin_ctz(m));
            col += t - done;
            col += kTabWidth - col % kTabWidth;
            done = t + 1;
        }
        col += i + 16 - done;
    }
#endif
    for (; i < n; ++i) col = p[i] == '\t' ? col + kTabWidth - col % kTabWidth : col + 1;
    return col;
}

// Writes the n bytes at src TAB-expanded to dst, the first at cell col; dst has room for exactly what
// they expand to. A chunk's stores may reach up to 16 bytes past its own output, which the bytes after
// it (at least 16, gone through one by one) write over in turn, so none passes the end.
void expandInto(char* dst, const char* src, std::size_t n, std::size_t col) {
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i tab = _mm_set1_epi8('\t');
    const __m128i blanks = _mm_set1_epi8(' ');
    // A chunk's stores read up to 16 bytes past it: the last chunks go byte by byte.
    for (; i + 32 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        auto m = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, tab)));
        if (m == 0) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), v);
            dst += 16;
            col += 16;
            continue;
        }
        std::size_t done = i;
        for (; m; m &= m - 1) {
            const std::size_t t = i + static_cast<std::size_t>(__builtin_ctz(m));
            // The bytes before the TAB (fewer than 16) in one store; what it writes beyond them is
            // written over next.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + done)));
            dst += t - done;
            col += t - done;
            const std::size_t w = kTabWidth - col % kTabWidth;
            _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), blanks);
            dst += w;
            col += w;
            done = t + 1;
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + done)));
        dst += i + 16 - done;
        col += i + 16 - done;
    }
#endif
    for (; i < n; ++i) {
        if (src[i] != '\t') {
            *dst++ = src[i];
            ++col;
            continue;
        }
        for (std::size_t w = kTabWidth - col % kTabWidth; w; --w, ++col) *dst++ = ' ';
    }
}

}  // namespace

void appendExpandedAt(std::string& out, std::string_view bytes, std::size_t col) {
    if (!containsByte(bytes.data(), bytes.size(), '\t')) return void(out.append(bytes));
    const std::size_t at = out.size(), cells = cellsAfter(bytes.data(), bytes.size(), col) - col;
    out.resize(at + cells);
    expandInto(out.data() + at, bytes.data(), bytes.size(), col);
}

std::string expandTabs(std::string_view line) {
    std::string out;
    out.reserve(line.size());
    appendExpanded(out, line, 0);
    return out;
}

std::size_t cellAfter(std::string_view bytes, std::size_t col) { return cellsAfter(bytes.data(), bytes.size(), col); }

std::size_t byteOfCell(std::string_view line, std::size_t col, std::size_t from) {
    // Only the bytes up to the one that covers col are looked at, a run between TABs at a time.
    const char* const p = line.data();
    const std::size_t n = line.size();
    std::size_t b = 0, c = from;  // byte b starts at cell c, and c <= col
    while (b < n) {
        const std::size_t limit = std::min(n, b + (col - c) + 1);
        const std::size_t t = static_cast<std::size_t>(findByte(p + b, p + limit, '\t') - p);
        if (t == limit) return limit == n && n - b <= col - c ? n : b + (col - c);
        c += t - b;  // the bytes before the TAB all lie before col
        const std::size_t next = c + kTabWidth - c % kTabWidth;
        if (col < next) return t;
        c = next;
        b = t + 1;
    }
    return n;
}

}  // namespace vantrel
