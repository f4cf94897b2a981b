// The break scanner, 64 bytes at a time, against a byte-by-byte reading of its rules at every place in a block.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "text/line_breaks.h"

using namespace vantrel;

namespace {

using Lines = std::vector<std::tuple<std::size_t, std::size_t, Break>>;

// The rules read one byte at a time.
bool byteByByte(std::string_view t, const BreakRules& r, Lines& out) {
    const std::size_t n = t.size();
    std::size_t start = 0, i = 0;
    // Set after an LF only: a NUL or the end of the text right there still yields a line, which
    // after a CR it need not.
    bool afterLf = false, nul = false;
    // The content can end before the CR: in "A\0x\r\nB" the NUL at 1 ends it, so (0, 1, CrLf) goes
    // out and the next line starts at 5. True means the text is used up and no empty last line
    // follows.
    auto crBreak = [&](std::size_t cr, std::size_t contentEnd) {
        const bool crlf = cr + 1 < n && t[cr + 1] == '\n';
        out.emplace_back(start, contentEnd - start, crlf ? Break::CrLf : Break::Cr);
        start = i = cr + 1 + crlf;
        afterLf = false;
        return start == n && !r.finalBreakOpensLine;
    };
    while (i < n) {
        if (t[i] == '\n' && r.lfBreaks) {
            out.emplace_back(start, i - start, Break::Lf);
            start = ++i;
            afterLf = true;
        } else if (t[i] == '\0' && r.zeroTerminated) {
            nul = true;
            if (i == start && !afterLf) return true;
            // Past the NUL only a CR ends the line; LFs on the way are dropped with the other
            // bytes.
            std::size_t cr = i;
            while (cr < n && t[cr] != '\r') ++cr;
            if (cr == n) {
                out.emplace_back(start, i - start, Break::End);
                return true;
            }
            if (crBreak(cr, i)) return nul;
        } else if (t[i] == '\r') {
            if (crBreak(i, i)) return nul;
        } else {
            ++i;
        }
    }
    // "A\n" ends with an empty line (2, 0, End) when LFs break; an empty text gets one only under
    // finalBreakOpensLine.
    if (start != n || afterLf || r.finalBreakOpensLine) out.emplace_back(start, n - start, Break::End);
    return nul;
}

TEST(LineBreaks, EveryRuleAgreesWithTheBytesReadOneByOne) {
    std::mt19937 rng(20270105);
    const char alphabet[] = {'a', 'a', 'a', 'a', 'a', 'a', '\r', '\n', '\0', 'b'};
    for (int round = 0; round < 4000; ++round) {
        // Up to 299 bytes, so breaks fall on both sides of several 64-byte block edges.
        std::string t(rng() % 300, 'a');
        const unsigned sparse = 1 + rng() % 40;  // some texts hold few breaks, some many
        for (char& c : t)
            if (rng() % sparse == 0) c = alphabet[rng() % sizeof alphabet];
        for (int bits = 0; bits < 8; ++bits) {
            const BreakRules rules{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0};
            Lines got, want;
            const bool cut = scanBreaks(t, rules, [&](std::size_t s, std::size_t l, Break b) { got.emplace_back(s, l, b); });
            const bool wantCut = byteByByte(t, rules, want);
            ASSERT_EQ(got, want) << "round " << round << ", rules " << bits;
            ASSERT_EQ(cut, wantCut) << "round " << round << ", rules " << bits;
        }
    }
}

}  // namespace
