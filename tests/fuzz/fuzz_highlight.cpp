// Fuzzes the rule language and line colouring: tokens tile the line, a resumed colouring agrees with a whole one.
#include "editor/highlight.h"
#include "editor/text_store.h"
#include "fuzz_input.h"

using namespace vantrel;
using namespace vantrel::editor;
using vantrel::fuzz::Fields;

namespace {

// Distinct from every rule's attributes unless a rule names the same colour, so a token that
// kept the font's attributes is told from one a rule gave the base attributes.
constexpr Attr kFont{0x010203, 0};
constexpr Attr kBase{0x000000, 0};

bool isBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

void checkRules(const std::vector<Rule>& rules, std::string_view text, bool readOnly) {
    std::vector<std::string> lines;
    for (std::string& l : textToLines(text))
        if (!l.empty()) lines.push_back(std::move(l));
    FUZZ_CHECK(rules.size() == lines.size());
    for (std::size_t i = 0; i < rules.size(); ++i) {
        const Rule& r = rules[i];
        const std::string& l = lines[i];
        const std::string word = l.substr(0, l.find('='));
        switch (r.kind) {
            case Rule::Kind::Braced:
                FUZZ_CHECK(word.size() >= 2 && word.front() == '{' && word.back() == '}');
                FUZZ_CHECK(r.word == word.substr(1, word.size() - 2));
                break;
            case Rule::Kind::Span:
                FUZZ_CHECK(r.word + "*" + r.after == word);
                FUZZ_CHECK(r.word.find('*') == std::string::npos);
                break;
            case Rule::Kind::Plain:
                FUZZ_CHECK(r.word == word);
                FUZZ_CHECK(word.find('*') == std::string::npos);
                break;
        }
        if (!readOnly) FUZZ_CHECK((r.attr.style & kUnderline) == 0);
        // No colour field, or an empty one, leaves the base colour.
        if (l.find('=') == std::string::npos || l.compare(word.size(), 2, "==") == 0 ||
            word.size() + 1 == l.size())
            FUZZ_CHECK(r.attr.color == kBase.color);
    }
}

// Colouring read straight off its description, for rule lists without spans (whose reach is
// this editor's own choice).
std::vector<Colourer::Token> referenceTokens(const std::vector<Rule>& rules, std::string_view line, bool ignoreCase,
                                             bool highlight) {
    const CaseFold fold = asciiCaseFold();
    auto same = [&](char a, char b) {
        return ignoreCase ? fold[static_cast<unsigned char>(a)] == fold[static_cast<unsigned char>(b)] : a == b;
    };
    auto startsWith = [&](std::size_t at, const std::string& w) {
        if (line.size() - at < w.size()) return false;
        for (std::size_t k = 0; k < w.size(); ++k)
            if (!same(line[at + k], w[k])) return false;
        return true;
    };
    std::vector<Colourer::Token> out;
    std::size_t pos = 0;
    while (pos < line.size()) {
        Attr attr = kFont;
        std::size_t end = 0;
        if (highlight)
            for (const Rule& r : rules) {
                if (r.kind == Rule::Kind::Plain && startsWith(pos, r.word)) attr = r.attr;
                if (r.kind == Rule::Kind::Braced && !r.word.empty() && startsWith(pos, r.word)) {
                    attr = r.attr;
                    end = pos + r.word.size();
                    break;
                }
            }
        if (!end) {
            end = pos + 1;
            while (end < line.size() && isBlank(line[end]) == isBlank(line[pos])) ++end;
        }
        out.push_back({pos, end, attr});
        pos = end;
    }
    return out;
}

void checkLine(const Colourer& colourer, const std::vector<Rule>& rules, std::string_view line, bool ignoreCase,
               bool highlight, const Fields& in) {
    const std::vector<Colourer::Token> tokens = colourer.tokens(line);
    // The tokens cover the line exactly, in order, without overlap or empty tokens.
    std::size_t at = 0;
    for (const auto& t : tokens) {
        FUZZ_CHECK(t.begin == at && t.end > t.begin && t.end <= line.size());
        if (!highlight) FUZZ_CHECK(t.attr == kFont);
        at = t.end;
    }
    FUZZ_CHECK(at == line.size());

    bool spans = false;
    for (const Rule& r : rules) spans |= r.kind == Rule::Kind::Span;
    if (!spans) FUZZ_CHECK(tokens == referenceTokens(rules, line, ignoreCase, highlight));

    // A paint that stops at arbitrary bytes and resumes from its saved state draws the same
    // attributes, and every token edge is also an edge of its runs.
    std::vector<Attr> whole(line.size());
    std::vector<bool> edge(line.size() + 1, false);
    for (const auto& t : tokens) {
        for (std::size_t b = t.begin; b < t.end; ++b) whole[b] = t.attr;
        edge[t.begin] = true;
    }
    std::vector<Attr> resumed(line.size());
    std::vector<bool> runEdge(line.size() + 1, false);
    ColourState st;
    std::size_t stop = 0;
    for (std::size_t k = 1;; ++k) {
        const unsigned step = in.byte(0, k);
        stop = step ? std::min(line.size(), stop + step) : line.size();
        const std::size_t before = st.pos;
        colourer.colour(line, st, stop, [&](std::size_t b, std::size_t e, const Attr& a) {
            FUZZ_CHECK(b < e && e <= stop);
            runEdge[b] = true;
            for (std::size_t i = b; i < e; ++i) resumed[i] = a;
        });
        FUZZ_CHECK(st.pos == std::max(before, stop));
        if (stop == line.size()) break;
    }
    FUZZ_CHECK(resumed == whole);
    for (std::size_t b = 0; b < line.size(); ++b) FUZZ_CHECK(!edge[b] || runEdge[b]);
}

}  // namespace

// Field 0: options (byte 0: bit 0 respect case, bit 1 highlighting off, bit 2 read-only; the
// further bytes are the steps at which a paint stops and resumes). Field 1: the rule text.
// Fields 2 on: lines to colour.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Fields in(data, size);
    const unsigned flags = in.byte(0, 0);
    const bool ignoreCase = !(flags & 1), highlight = !(flags & 2), readOnly = (flags & 4) != 0;

    std::uint32_t colour = 0;
    colourFromField(in[1], colour);  // any field at all is read without fault

    std::vector<Rule> rules = parseRules(in[1], kBase, readOnly);
    checkRules(rules, in[1], readOnly);
    const Colourer colourer(rules, kFont, ignoreCase, asciiCaseFold(), highlight);
    for (std::size_t k = 2; k < in.size(); ++k) checkLine(colourer, rules, in[k], ignoreCase, highlight, in);
    return 0;
}
