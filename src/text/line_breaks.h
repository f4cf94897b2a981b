// Cutting text into lines: one break scanner, its rules as parameters, and the whole-text rule built on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "text/byte_search.h"

namespace vantrel {

// What ended a line: CR LF, a lone CR, a lone LF, or the end of the text.
enum class Break : std::uint8_t { CrLf, Cr, Lf, End };

inline std::size_t breakSize(Break b) { return b == Break::CrLf ? 2 : (b == Break::End ? 0 : 1); }

struct BreakRules {
    // A lone LF ends a line; otherwise it stays inside its line as an ordinary byte.
    bool lfBreaks = true;
    // The zero-terminated reading: a NUL at the start of a line (one that follows CR, CR LF or the
    // text's start) ends the text; a NUL inside a line ends its content, and what follows it up to the
    // next CR (lone LFs too) is dropped. Otherwise NUL is an ordinary byte.
    bool zeroTerminated = false;
    // A CR or CR LF at the very end is followed by one more (empty) line. A lone LF that breaks always
    // is, and an empty text has a line only under this rule.
    bool finalBreakOpensLine = true;
};

#if defined(__SSE2__)
// Bit k set when byte p[k] of the 64 at p is CR, or LF (when lf), or NUL (when nul).
inline std::uint64_t breakMask64(const char* p, bool lf, bool nul) {
    const __m128i cr = _mm_set1_epi8('\r'), lfs = _mm_set1_epi8('\n'), zero = _mm_setzero_si128();
    std::uint64_t m = 0;
    for (int k = 0; k < 4; ++k) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
        __m128i hit = _mm_cmpeq_epi8(v, cr);
        if (lf) hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, lfs));
        if (nul) hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, zero));
        m |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(hit))) << (16 * k);
    }
    return m;
}
#endif

// Calls onLine(start, length, Break) for each line of text, in order, offsets into text. Returns true when
// a NUL cut the text or a line short (only under zeroTerminated).
template <class OnLine>
bool scanBreaks(std::string_view text, const BreakRules& rules, OnLine&& onLine) {
    const char* const base = text.data();
    const char* const end = base + text.size();
    auto at = [&](const char* p) { return static_cast<std::size_t>(p - base); };
    const char* lineStart = base;
    bool afterLf = false;  // the line being cut follows a lone LF
    bool nul = false;
#if defined(__SSE2__)
    // Most of a text: 64 bytes at a time, each break byte found among them taken in turn (short lines cost no
    // search each). The first NUL, and the last bytes, go to the byte-wise loop below, from the line they are in.
    for (const char* p = base; end - p >= 64 && !nul; p += 64) {
        for (std::uint64_t m = breakMask64(p, rules.lfBreaks, rules.zeroTerminated); m; m &= m - 1) {
            const char* q = p + __builtin_ctzll(m);
            if (q < lineStart) continue;  // the LF of a CR LF, taken with its CR
            if (*q == '\0') {
                nul = true;
                break;
            }
            if (*q == '\n') {
                onLine(at(lineStart), at(q) - at(lineStart), Break::Lf);
                lineStart = q + 1;
                afterLf = true;
                continue;
            }
            const bool crlf = q + 1 != end && q[1] == '\n';
            onLine(at(lineStart), at(q) - at(lineStart), crlf ? Break::CrLf : Break::Cr);
            lineStart = q + 1 + crlf;
            afterLf = false;
            if (lineStart == end && !rules.finalBreakOpensLine) return false;
        }
    }
    nul = false;
#endif
    for (;;) {
        const char* q = rules.zeroTerminated ? findLineByte(lineStart, end) : findBreakByte(lineStart, end);
        while (q != end && *q == '\n' && !rules.lfBreaks) q = rules.zeroTerminated ? findLineByte(q + 1, end) : findBreakByte(q + 1, end);
        if (q == end) break;
        if (*q == '\n') {
            onLine(at(lineStart), at(q) - at(lineStart), Break::Lf);
            lineStart = q + 1;
            afterLf = true;
            continue;
        }
        const char* content = q;
        if (*q == '\0') {
            nul = true;
            if (q == lineStart && !afterLf) return true;  // a NUL at a line start ends the text
            q = findByte(q, end, '\r');
        }
        if (q == end) {
            onLine(at(lineStart), at(content) - at(lineStart), Break::End);
            return true;
        }
        const bool crlf = q + 1 != end && q[1] == '\n';
        onLine(at(lineStart), at(content) - at(lineStart), crlf ? Break::CrLf : Break::Cr);
        lineStart = q + 1 + crlf;
        afterLf = false;
        if (lineStart == end && !rules.finalBreakOpensLine) return nul;
    }
    if (lineStart != end || afterLf || rules.finalBreakOpensLine) onLine(at(lineStart), at(end) - at(lineStart), Break::End);
    return nul;
}

// The whole-text rule: breaks at CR and CR LF, lone LFs inside their lines, zero-terminated, no line after
// a final break.
constexpr BreakRules kWholeTextRules{false, true, false};
// The editor's lines of a whole text: the whole-text rule, each of its lines shown cut at its lone LFs.
constexpr BreakRules kEditorLineRules{true, true, false};
// A text the user puts in (a paste): CR, CR LF and LF each end a line, a final break opens an empty one.
constexpr BreakRules kInsertedTextRules{true, false, true};

// The text's own lines by the whole-text rule, as strings.
std::vector<std::string> textToLines(std::string_view text);
// Each line followed by CR LF; no lines give the empty string.
std::string linesToText(const std::vector<std::string>& lines);

}  // namespace vantrel
