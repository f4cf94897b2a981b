// The rule language and the token colouring of one line.
#include "editor/highlight.h"

#include "editor/text_store.h"

namespace vantrel::editor {

namespace {

// Bytes above 127 pass through unchanged, whatever the user's locale.
unsigned char upperAscii(unsigned char c) { return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 32) : c; }

std::string upperAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(upperAscii(static_cast<unsigned char>(c)));
    return out;
}

struct NamedColour {
    const char* name;
    std::uint32_t value;
};
// Names are stored in upper case because colourFromField upper-cases the field before comparing.
// Red sits in the low byte, so RED is 0x0000FF and BLUE is 0xFF0000.
constexpr NamedColour kColours[] = {
    {"BLACK", 0x000000},  {"MAROON", 0x000080}, {"GREEN", 0x008000},   {"OLIVE", 0x008080},
    {"NAVY", 0x800000},   {"PURPLE", 0x800080}, {"TEAL", 0x808000},    {"GRAY", 0x808080},
    {"RED", 0x0000FF},    {"LIME", 0x00FF00},   {"YELLOW", 0x00FFFF},  {"BLUE", 0xFF0000},
    {"FUCHSIA", 0xFF00FF}, {"AQUA", 0xFFFF00},  {"WHITE", 0xFFFFFF},   {"SILVER", 0xC0C0C0},
};

// Gives at least one field, even for an empty line, so callers may read fields[0]. Empty fields
// are kept: "a==B" gives "a", "" and "B". The fields are views into line and must not outlive it.
std::vector<std::string_view> cutFields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t p = 0;
    for (;;) {
        std::size_t e = line.find('=', p);
        fields.push_back(line.substr(p, e == std::string_view::npos ? std::string_view::npos : e - p));
        if (e == std::string_view::npos) return fields;
        p = e + 1;
    }
}

}  // namespace

CaseFold asciiCaseFold() {
    CaseFold f{};
    for (int c = 0; c < 256; ++c) f[c] = static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return f;
}

// Leaves color untouched when it returns false, so the caller's default stands. A leading digit
// settles the choice: "12AB" gives 12, with the rest ignored, and is never looked up as a name.
bool colourFromField(std::string_view field, std::uint32_t& color) {
    std::string up = upperAscii(field);
    if (up.empty()) return false;
    if (up[0] >= '0' && up[0] <= '9') {
        std::uint32_t v = 0;  // wraps like the 32-bit value it is read into
        for (std::size_t i = 0; i < up.size() && up[i] >= '0' && up[i] <= '9'; ++i)
            v = v * 10u + static_cast<std::uint32_t>(up[i] - '0');
        color = v;
        return true;
    }
    for (const auto& c : kColours)
        if (up == c.name) {
            color = c.value;
            return true;
        }
    return false;
}

// The rules keep the order of their lines, which startToken relies on to choose between several
// matches.
std::vector<Rule> parseRules(std::string_view text, Attr base, bool readOnly) {
    std::vector<Rule> rules;
    for (const std::string& line : textToLines(text)) {
        if (line.empty()) continue;
        auto fields = cutFields(line);
        Rule r;
        r.attr = base;
        std::string_view word = fields[0];
        // The result is ignored on purpose of the default: an empty or unknown colour field leaves
        // the colour of base.
        if (fields.size() > 1) colourFromField(fields[1], r.attr.color);
        for (std::size_t i = 2; i < fields.size(); ++i) {
            // Each style letter needs its own field: "if=RED=B=I" is bold and italic, while
            // "if=RED=BI" adds no style. Letters only add to the style of base.
            if (fields[i].size() != 1) continue;
            switch (upperAscii(static_cast<unsigned char>(fields[i][0]))) {
                case 'B': r.attr.style |= kBold; break;
                case 'I':
                case 'C': r.attr.style |= kItalic; break;
                case 'S': r.attr.style |= kStrikeOut; break;
                case 'U':
                    if (readOnly) r.attr.style |= kUnderline;
                    break;
                default: break;
            }
        }
        // Braces are tested before the star, so "{a*b}" is a braced word with a literal star. The
        // size test keeps a lone "{" a plain word.
        if (word.size() >= 2 && word.front() == '{' && word.back() == '}') {
            r.kind = Rule::Kind::Braced;
            r.word = word.substr(1, word.size() - 2);
        } else if (auto star = word.find('*'); star != std::string_view::npos) {
            r.kind = Rule::Kind::Span;
            r.word = word.substr(0, star);
            r.after = word.substr(star + 1);
        } else {
            r.word = word;
        }
        rules.push_back(std::move(r));
    }
    return rules;
}

Colourer::Colourer(std::vector<Rule> rules, Attr font, bool ignoreCase, const CaseFold& fold, bool highlight)
    : rules_(std::move(rules)), font_(font), ignoreCase_(ignoreCase), fold_(fold), highlight_(highlight) {
    // The rule texts are folded once here, so matchAt folds only the bytes of the line.
    if (ignoreCase_)
        for (Rule& r : rules_) {
            for (char& c : r.word) c = static_cast<char>(fold_[static_cast<unsigned char>(c)]);
            for (char& c : r.after) c = static_cast<char>(fold_[static_cast<unsigned char>(c)]);
        }
}

// Needs pos <= line.size(), or the subtraction wraps. An empty word matches at every such
// position.
bool Colourer::matchAt(std::string_view line, std::size_t pos, std::string_view word) const {
    if (line.size() - pos < word.size()) return false;
    if (!ignoreCase_) return line.compare(pos, word.size(), word) == 0;
    for (std::size_t i = 0; i < word.size(); ++i)
        if (fold_[static_cast<unsigned char>(line[pos + i])] != static_cast<unsigned char>(word[i])) return false;
    return true;
}

std::size_t Colourer::find(std::string_view line, std::size_t from, std::string_view word) const {
    for (std::size_t p = from; p + word.size() <= line.size(); ++p)
        if (matchAt(line, p, word)) return p;
    return std::string_view::npos;
}

std::size_t Colourer::lookahead() const {
    std::size_t most = 1;
    for (const Rule& r : rules_) {
        if (r.kind == Rule::Kind::Span) return SIZE_MAX;
        most = std::max(most, r.word.size() + 1);
    }
    return most;
}

// Needs st.pos inside the line, since it reads that byte; colour calls it only then. Plain matches
// do not stop the loop, so the last one wins: with "a" then "ab", a run "abc" takes the attributes
// of "ab", and in the reverse order those of "a". The first braced or span match overrides them
// and ends the search.
void Colourer::startToken(std::string_view line, ColourState& st) const {
    std::size_t t = st.pos;
    st.inToken = true;
    st.attr = font_;
    st.fixedEnd = 0;
    st.blankRun = static_cast<unsigned char>(line[t]) <= 32;
    if (!highlight_) return;
    for (const Rule& r : rules_) {
        switch (r.kind) {
            case Rule::Kind::Plain:
                if (matchAt(line, t, r.word)) st.attr = r.attr;
                break;
            case Rule::Kind::Braced:
                // An empty braced word would end a token before it began; it matches nothing.
                if (!r.word.empty() && matchAt(line, t, r.word)) {
                    st.attr = r.attr;
                    // The token ends with the word, not with the run: "{if}" on "iffy" ends at
                    // byte 2, and "fy" then starts a token of its own.
                    st.fixedEnd = t + r.word.size();
                    return;
                }
                break;
            case Rule::Kind::Span: {
                // From the text before the "*" to the end of the next occurrence of the text after
                // it; with nothing after the "*", to the end of the line; no match if it never comes.
                if (!matchAt(line, t, r.word)) break;
                // Searching past the opening text keeps it from closing itself. For a rule "'*'"
                // on "'ab' c", from is 1, the closing quote is found at 3 and the token ends at 4.
                std::size_t from = t + r.word.size();
                std::size_t end = line.size();
                if (!r.after.empty()) {
                    std::size_t at = find(line, from, r.after);
                    if (at == std::string_view::npos) break;
                    end = at + r.after.size();
                }
                if (end == t) break;
                st.attr = r.attr;
                st.fixedEnd = end;
                return;
            }
        }
    }
}

std::vector<Colourer::Token> Colourer::tokens(std::string_view line) const {
    std::vector<Token> out;
    ColourState st;
    colour(line, st, line.size(), [&](std::size_t b, std::size_t e, const Attr& a) {
        out.push_back({b, e, a});
    });
    return out;
}

}  // namespace vantrel::editor
