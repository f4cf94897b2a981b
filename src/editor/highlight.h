// Highlight rules: their language, and colouring a line token by token from column 0.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::editor {

enum StyleBits : std::uint8_t { kBold = 1, kItalic = 2, kUnderline = 4, kStrikeOut = 8 };

// A colour (Windows colour value 0x00BBGGRR) and style bits.
struct Attr {
    std::uint32_t color = 0;
    std::uint8_t style = 0;
    bool operator==(const Attr&) const = default;
};

struct Rule {
    enum class Kind { Plain, Braced, Span } kind = Kind::Plain;
    std::string word;   // the text matched at a token start (for a span, the text before the "*")
    std::string after;  // a span's text after the "*"
    Attr attr;
};

// A byte table that maps each byte to its lower-case form in the user's locale.
using CaseFold = std::array<unsigned char, 256>;
CaseFold asciiCaseFold();

// The colour field: upper-cased, then a decimal colour value or a name; anything else is none.
bool colourFromField(std::string_view field, std::uint32_t& color);

// One rule per non-empty line of text, fields cut at every "=" and never trimmed. Matches start
// from base; "U" counts only when readOnly.
std::vector<Rule> parseRules(std::string_view text, Attr base, bool readOnly);

// Where colouring stands inside a line: the next byte, and the token it is in (if any).
// Carrying it lets a paint resume in the middle of a long line with the same result as a
// colouring from column 0.
struct ColourState {
    std::size_t pos = 0;
    bool inToken = false;
    bool blankRun = false;
    std::size_t fixedEnd = 0;  // the end of a token that a braced or span rule ended; 0: a run
    Attr attr;
};

class Colourer {
public:
    Colourer() = default;
    Colourer(std::vector<Rule> rules, Attr font, bool ignoreCase, const CaseFold& fold, bool highlight);

    // Colours line from state.pos up to (not beyond) byte `to`, calling onRun(begin, end, attr)
    // for each stretch of one token; state is left where it stopped.
    template <class OnRun>
    void colour(std::string_view line, ColourState& st, std::size_t to, OnRun&& onRun) const {
        to = std::min(to, line.size());
        while (st.pos < to) {
            if (!st.inToken) startToken(line, st);
            std::size_t q = st.pos;
            if (st.fixedEnd) {
                q = std::min(st.fixedEnd, to);
            } else {
                while (q < to && (static_cast<unsigned char>(line[q]) <= 32) == st.blankRun) ++q;
            }
            onRun(st.pos, q, st.attr);
            st.pos = q;
            if (st.fixedEnd ? q == st.fixedEnd
                            : (q == line.size() || (static_cast<unsigned char>(line[q]) <= 32) != st.blankRun))
                st.inToken = false;
        }
    }

    struct Token {
        std::size_t begin, end;
        Attr attr;
        bool operator==(const Token&) const = default;
    };
    // The whole line's tokens (for tests and small lines).
    std::vector<Token> tokens(std::string_view line) const;

    const Attr& font() const { return font_; }
    // The most bytes after a token's start that its rules look at; SIZE_MAX when a span rule may look to the
    // end of the line.
    std::size_t lookahead() const;

private:
    void startToken(std::string_view line, ColourState& st) const;
    bool matchAt(std::string_view line, std::size_t pos, std::string_view word) const;
    std::size_t find(std::string_view line, std::size_t from, std::string_view word) const;

    std::vector<Rule> rules_;
    Attr font_;
    bool ignoreCase_ = true;
    CaseFold fold_{};
    bool highlight_ = false;
};

}  // namespace vantrel::editor
