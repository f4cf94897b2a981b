/* The floors under Wine: the least work a load and a rewrite of a definition file need, timed inside this
 * process on the same file and the same machine as vantrel.exe.
 *
 *   vantrel_floor.exe load FILE [cr]
 *       read FILE into a fresh buffer (not zero-filled), one pass over it for the line breaks (CR, LF, CR LF,
 *       NUL; with "cr" a lone LF is no break) and the line index (8 bytes per line); prints "load <ms> <lines>"
 *   vantrel_floor.exe go FILE OUT SEARCH REPLACEMENT
 *       FILE is read first, untimed (the editor holds its text already); then one search-and-copy pass into a
 *       fresh buffer, CR LF after it, write to a temporary file beside OUT, flush, rename over OUT; prints
 *       "go <ms> <bytes written> (the pass <ms> ...)"
 *   vantrel_floor.exe clipboard
 *       what the clipboard's text costs a program before it does anything with it: open the clipboard, take
 *       its CF_TEXT block, read it through once; prints "clipboard <ms> <bytes the working set grew by>
 *       (<bytes of text>)". Under Wine the block is a copy of the text in the reading process.
 *
 * The searches are SSE2 loops of our own: Wine's msvcrt memchr goes byte by byte. */
#include <windows.h>
#include <psapi.h>

#include <emmintrin.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static double nowMs(void) {
    LARGE_INTEGER f, c;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&c);
    return (double)c.QuadPart * 1000.0 / (double)f.QuadPart;
}

static int fail(const char* what, const char* path) {
    fprintf(stderr, "vantrel_floor: %s %s (error %lu)\n", what, path, (unsigned long)GetLastError());
    return 1;
}

/* The whole file in a fresh malloc'd buffer; NULL when it cannot be read. */
static char* readAll(const char* path, size_t* size) {
    HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    LARGE_INTEGER s;
    char* buf;
    size_t got = 0;
    if (h == INVALID_HANDLE_VALUE) return NULL;
    if (!GetFileSizeEx(h, &s) || !(buf = malloc((size_t)s.QuadPart + 1))) {
        CloseHandle(h);
        return NULL;
    }
    while (got < (size_t)s.QuadPart) {
        DWORD chunk = (DWORD)((size_t)s.QuadPart - got > (1u << 28) ? (1u << 28) : (size_t)s.QuadPart - got), n = 0;
        if (!ReadFile(h, buf + got, chunk, &n, NULL) || n == 0) break;
        got += n;
    }
    CloseHandle(h);
    if (got != (size_t)s.QuadPart) {
        free(buf);
        return NULL;
    }
    *size = got;
    return buf;
}

/* The start of every line by the editor's rules: a CR, an LF (unless crOnly) or a CR LF ends a line, a NUL ends the
 * line's content (and, at a line's start, the text). Returns the number of lines. */
static size_t indexLines(const char* t, size_t n, int crOnly, uint64_t** index) {
    size_t cap = 1u << 16, count = 0, start = 0;
    uint64_t* idx = malloc(cap * sizeof *idx);
    const char lfBreak = crOnly ? '\r' : '\n'; /* with crOnly, a second CR stands in for the LF */
    const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8(lfBreak), zero = _mm_setzero_si128();
    while (start < n) {
        size_t p = start; /* the next CR, LF or NUL */
        for (;;) {
            if (p + 16 > n) {
                while (p < n && t[p] != '\r' && t[p] != lfBreak && t[p] != 0) ++p;
                break;
            }
            __m128i v = _mm_loadu_si128((const __m128i*)(t + p));
            unsigned m = (unsigned)_mm_movemask_epi8(
                _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)), _mm_cmpeq_epi8(v, zero)));
            if (m) {
                p += (size_t)__builtin_ctz(m);
                break;
            }
            p += 16;
        }
        if (p < n && t[p] == 0 && p == start) break; /* a NUL at a line's start ends the text */
        if (count == cap) idx = realloc(idx, (cap *= 2) * sizeof *idx);
        idx[count++] = start;
        while (p < n && t[p] != '\r' && t[p] != lfBreak) ++p; /* after a NUL, the rest of the line is dropped */
        if (p >= n) break;
        start = p + 1 + (t[p] == '\r' && p + 1 < n && t[p + 1] == '\n');
    }
    *index = idx;
    return count;
}

static int runLoad(const char* path, int crOnly) {
    double t0 = nowMs();
    size_t n = 0, lines;
    uint64_t* index = NULL;
    char* text = readAll(path, &n);
    if (!text) return fail("cannot read", path);
    lines = indexLines(text, n, crOnly, &index);
    double ms = nowMs() - t0;
    printf("load %.3f %zu\n", ms, lines);
    free(index);
    free(text);
    return 0;
}

static int sameBytes(const char* a, const char* b, size_t n) {
    while (n--)
        if (*a++ != *b++) return 0;
    return 1;
}

/* Every occurrence of s in t replaced by r, left to right without overlap, into out; returns the length. */
static size_t replaceInto(char* out, const char* t, size_t n, const char* s, size_t sl, const char* r, size_t rl) {
    size_t o = 0, run = 0, i = 0;
    const __m128i first = _mm_set1_epi8(s[0]);
    for (; i + 16 <= n; i += 16) {
        unsigned m = (unsigned)_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128((const __m128i*)(t + i)), first));
        while (m) {
            size_t p = i + (size_t)__builtin_ctz(m);
            m &= m - 1;
            if (p < run || p + sl > n || !sameBytes(t + p + 1, s + 1, sl - 1)) continue;
            memcpy(out + o, t + run, p - run);
            o += p - run;
            memcpy(out + o, r, rl);
            o += rl;
            run = p + sl;
        }
    }
    for (i = i < run ? run : i; i + sl <= n; ++i) {
        if (t[i] != s[0] || !sameBytes(t + i + 1, s + 1, sl - 1)) continue;
        memcpy(out + o, t + run, i - run);
        o += i - run;
        memcpy(out + o, r, rl);
        o += rl;
        run = i + sl;
        i += sl - 1;
    }
    memcpy(out + o, t + run, n - run);
    return o + n - run;
}

static int runGo(const char* path, const char* outPath, const char* s, const char* r) {
    size_t n = 0, sl = strlen(s), rl = strlen(r), len, done = 0;
    char* text = readAll(path, &n);
    char tmp[MAX_PATH + 16];
    if (!text) return fail("cannot read", path);
    if (sl == 0) return fail("empty search text for", path);
    snprintf(tmp, sizeof tmp, "%s.floor", outPath);

    double t0 = nowMs();
    /* Room for the worst case; pages never written cost nothing. */
    char* out = malloc(n + (n / sl + 1) * (rl > sl ? rl - sl : 0) + 2);
    if (!out) return fail("no memory for", path);
    len = replaceInto(out, text, n, s, sl, r, rl);
    out[len++] = '\r';
    out[len++] = '\n';
    double passMs = nowMs() - t0;
    HANDLE h = CreateFileA(tmp, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (h == INVALID_HANDLE_VALUE) return fail("cannot create", tmp);
    while (done < len) {
        DWORD chunk = (DWORD)(len - done > (1u << 26) ? (1u << 26) : len - done), wrote = 0;
        if (!WriteFile(h, out + done, chunk, &wrote, NULL) || wrote == 0) return fail("cannot write", tmp);
        done += wrote;
    }
    if (!FlushFileBuffers(h)) return fail("cannot flush", tmp);
    CloseHandle(h);
    if (!MoveFileExA(tmp, outPath, MOVEFILE_REPLACE_EXISTING)) return fail("cannot rename onto", outPath);
    double ms = nowMs() - t0;

    printf("go %.3f %zu (the pass %.1f ms, then write, flush and rename)\n", ms, len, passMs);
    free(out);
    free(text);
    return 0;
}

static int runClipboard(void) {
    PROCESS_MEMORY_COUNTERS before, after;
    memset(&before, 0, sizeof before);
    memset(&after, 0, sizeof after);
    before.cb = after.cb = sizeof before;
    GetProcessMemoryInfo(GetCurrentProcess(), &before, sizeof before);
    double t0 = nowMs();
    if (!OpenClipboard(NULL)) return fail("cannot open", "the clipboard");
    HANDLE data = GetClipboardData(CF_TEXT);
    const volatile char* p = data ? (const char*)GlobalLock(data) : NULL;
    size_t size = p ? GlobalSize(data) : 0, text = 0;
    unsigned sum = 0;
    for (size_t i = 0; i < size; i += 4096) sum += (unsigned char)p[i];
    while (text < size && p[text]) ++text;
    if (p) GlobalUnlock(data);
    CloseClipboard();
    double ms = nowMs() - t0;
    GetProcessMemoryInfo(GetCurrentProcess(), &after, sizeof after);
    if (!p) return fail("no text on", "the clipboard");
    printf("clipboard %.3f %zu (%zu bytes of text, check %u)\n", ms,
           (size_t)(after.PeakWorkingSetSize - before.WorkingSetSize), text, sum & 1);
    return 0;
}

int main(int argc, char** argv) {
    if (argc == 2 && strcmp(argv[1], "clipboard") == 0) return runClipboard();
    if ((argc == 3 || (argc == 4 && strcmp(argv[3], "cr") == 0)) && strcmp(argv[1], "load") == 0)
        return runLoad(argv[2], argc == 4);
    if (argc == 6 && strcmp(argv[1], "go") == 0) return runGo(argv[2], argv[3], argv[4], argv[5]);
    fprintf(stderr, "usage: vantrel_floor.exe load FILE [cr] | go FILE OUT SEARCH REPLACEMENT | clipboard\n");
    return 2;
}
