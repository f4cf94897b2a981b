// The one comment reader of the game's definitions and indexes.
#include "game/comments.h"

#include <cstring>

#include "text/byte_search.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vantrel::game {

// Cuts text into lines and takes the comments off each one. A line's content is found in two
// passes of the same kind: blanks and comments are skipped, then a run of content is measured,
// first from the key and again after the first "=". An open block comment is the only state kept
// between calls, so lines must be passed in order, and none that opens or closes a comment may be
// left out.
bool nextLine(std::string_view text, std::size_t& at, std::string_view& line) {
    if (at >= text.size()) return false;
    const char* begin = text.data() + at;
    const std::size_t left = text.size() - at;
    const char* p = findBreakByte(begin, begin + left);
    const std::size_t end = static_cast<std::size_t>(p - begin);
    line = std::string_view(begin, end);
    // A CR before the LF belongs to it; a CR anywhere else ends the line by itself.
    if (end == left) at += left;
    else if (*p == '\r' && end + 1 < left && p[1] == '\n') at += end + 2;
    else at += end + 1;
    return true;
}

void CommentReader::skip(std::string_view line, std::size_t& i, std::size_t* tabs) {
    while (i < line.size()) {
        if (inBlock_) {
            const std::size_t close = line.find("*/", i);
            if (close == std::string_view::npos) {
                i = line.size();
                return;
            }
            inBlock_ = false, i = close + 2;
            continue;
        }
        const char c = line[i];
        if (c == '\t' || c == ' ') {
            if (c == '\t' && tabs) ++*tabs;
            ++i;
        } else if (c == '/' && i + 1 < line.size() && line[i + 1] == '/') {
            i = line.size();
        } else if (c == '/' && i + 1 < line.size() && line[i + 1] == '*') {
            inBlock_ = true, i += 2;
        } else {
            return;
        }
    }
}

namespace {

// The first '/' or TAB in [p, end), or end: the only bytes that can end a run of content.
const char* findSlashOrTab(const char* p, const char* end) {
#if defined(__SSE2__)
    const __m128i slash = _mm_set1_epi8('/'), tab = _mm_set1_epi8('\t');
    // Sixteen bytes are loaded only while that many remain, so no read passes the end; the byte
    // loop below takes the rest.
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        if (const int bits = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, slash), _mm_cmpeq_epi8(v, tab))))
            return p + __builtin_ctz(static_cast<unsigned>(bits));
        p += 16;
    }
#endif
    while (p < end && *p != '/' && *p != '\t') ++p;
    return p;
}

}  // namespace

std::size_t CommentReader::runEnd(std::string_view line, std::size_t i) {
    const char* const begin = line.data();
    const char* const end = begin + line.size();
    for (const char* p = begin + i; (p = findSlashOrTab(p, end)) < end; ++p) {
        if (*p == '/') {
            if (p + 1 < end && p[1] == '/') return static_cast<std::size_t>(p - begin);
            // A single slash is content, as in "Base.rte/Devices".
            continue;
        }
        const char* j = p + 1;
        while (j < end && (*j == '\t' || *j == ' ')) ++j;
        if (j + 1 < end && j[0] == '/' && j[1] == '*') return static_cast<std::size_t>(p - begin);
    }
    return line.size();
}

namespace {

std::size_t trimmedEnd(std::string_view s, std::size_t from, std::size_t end) {
    while (end > from && (s[end - 1] == ' ' || s[end - 1] == '\t')) --end;
    return end;
}

}  // namespace

CommentReader::Content CommentReader::line(std::string_view line) {
    Content c;
    std::size_t i = 0;
    skip(line, i, &c.tabs);
    if (i >= line.size()) return c;
    const std::size_t start = i;
    std::size_t end = runEnd(line, i);
    const std::size_t eq = line.substr(start, end - start).find('=');
    if (eq != std::string_view::npos) {
        // After "=" blanks are skipped, and a "/*" there opens a comment.
        std::size_t v = start + eq + 1;
        skip(line, v, nullptr);
        // No value on this line: "A = // x" gives the text "A =" with valueAt 3, so the value is
        // empty.
        if (inBlock_ || v >= line.size()) {
            end = start + eq + 1;
            c.valueAt = eq + 1;
        } else {
            end = runEnd(line, v);
            c.valueAt = v - start;
        }
        c.equals = eq;
    }
    // What follows a value ended by a TAB: blanks and comments.
    if (end < line.size() && line[end] == '\t') {
        // Run for its effect on inBlock_ alone: a comment opened after the value must hide the
        // next lines.
        std::size_t rest = end;
        skip(line, rest, nullptr);
    }
    end = trimmedEnd(line, start, end);
    c.text = line.substr(start, end - start);
    // Callers pass valueAt to substr, which throws for a position past the end.
    if (c.valueAt > c.text.size()) c.valueAt = c.text.size();
    return c;
}

}  // namespace vantrel::game
