// Highlight rules and token colouring, as tables of lines and the tokens they give.
#include <gtest/gtest.h>

#include "editor/highlight.h"

using namespace vantrel;
using namespace vantrel::editor;

namespace {

// Runs highlight rules over single lines and compares the result with hand-written tables. Rule
// text goes through parseRules into a Colourer, and colourText turns its token offsets into Tok
// values that hold the text itself. One test checks the parsed rules alone, and the last also
// drives Colourer directly to stop and resume inside a line. Colours keep red in the low byte, so
// 0xFF0000 is blue.
constexpr std::uint32_t kBlack = 0, kBlue = 0xFF0000, kRed = 0x0000FF;

// The defaulted comparison includes the style, so a table row that leaves it out demands 0.
struct Tok {
    std::string text;
    std::uint32_t color;
    std::uint8_t style = 0;
    bool operator==(const Tok&) const = default;
};

// Googletest picks this up to print a failing value. The cast keeps the uint8_t style from
// printing as a character; std::hex still applies to it.
void PrintTo(const Tok& t, std::ostream* os) { *os << "{\"" << t.text << "\" " << std::hex << t.color << " " << int(t.style) << "}"; }

// readOnly affects only the parsing of the rules, ignoreCase and fold only the matching. Token
// ends are exclusive: in "a Base.rte b" the word is 2 to 10, eight bytes.
std::vector<Tok> colourText(const std::string& rules, const std::string& line, bool ignoreCase = true,
                            bool readOnly = false, const CaseFold& fold = asciiCaseFold()) {
    Colourer c(parseRules(rules, Attr{}, readOnly), Attr{}, ignoreCase, fold, true);
    std::vector<Tok> out;
    for (const auto& t : c.tokens(line)) out.push_back({line.substr(t.begin, t.end - t.begin), t.attr.color, t.attr.style});
    return out;
}

TEST(EditorHighlight, TheProgramsRule) {
    const std::string rule = "Base.rte=Blue=U";
    // The word must start a token and then colours all of it, so "MyBase.rte/x" stays black. The
    // literal after \x02 is split because B and a are hex digits and would be read into the
    // escape.
    struct Case {
        std::string line;
        std::vector<Tok> tokens;
    } cases[] = {
        {"Base.rte/Devices/", {{"Base.rte/Devices/", kBlue}}},  // blue, not underlined
        {"BASE.RTE", {{"BASE.RTE", kBlue}}},
        {"Base.rt", {{"Base.rt", kBlack}}},
        {"xBase.rte", {{"xBase.rte", kBlack}}},
        {"a Base.rte b", {{"a", kBlack}, {" ", kBlack}, {"Base.rte", kBlue}, {" ", kBlack}, {"b", kBlack}}},
        {"\tFilePath = base.RTE/Devices/Gun.png",
         {{"\t", kBlack}, {"FilePath", kBlack}, {" ", kBlack}, {"=", kBlack}, {" ", kBlack},
          {"base.RTE/Devices/Gun.png", kBlue}}},
        {"MyBase.rte/x", {{"MyBase.rte/x", kBlack}}},
        {"\x01\x02" "Base.rte\xe9\xff", {{"\x01\x02", kBlack}, {"Base.rte\xe9\xff", kBlue}}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(colourText(rule, c.line), c.tokens) << c.line;
    EXPECT_EQ(colourText(rule, "Base.rte", true, true), (std::vector<Tok>{{"Base.rte", kBlue, kUnderline}}));
    EXPECT_EQ(colourText(rule, "base.rte", false), (std::vector<Tok>{{"base.rte", kBlack}}));  // mode 1
}

TEST(EditorHighlight, RuleOrderBracesAndSpans) {
    // A plain word colours its whole token, a braced one just the matched bytes: "ababc" gives ab,
    // ab and a black c. The braced rule wins over the plain one in either order, while between
    // plain rules the order decides.
    struct Case {
        std::string rules, line;
        std::vector<Tok> tokens;
    } cases[] = {
        {"Base=Red\r\nBase.rte=Blue", "Base.rte/x Base.x",
         {{"Base.rte/x", kBlue}, {" ", kBlack}, {"Base.x", kRed}}},  // the later matching rule wins
        {"Base.rte=Blue\r\nBase=Red", "Base.rte", {{"Base.rte", kRed}}},
        {"{ab}=Red", "ababc ab", {{"ab", kRed}, {"ab", kRed}, {"c", kBlack}, {" ", kBlack}, {"ab", kRed}}},
        {"{ab}=Red\r\nab=Blue", "abc", {{"ab", kRed}, {"c", kBlack}}},  // a braced match ends the token
        {"ab=Blue\r\n{ab}=Red", "abc", {{"ab", kRed}, {"c", kBlack}}},
        {"{}=Red", "ab", {{"ab", kBlack}}},
        {"/*/=Red", "a /x y/ b", {{"a", kBlack}, {" ", kBlack}, {"/x y/", kRed}, {" ", kBlack}, {"b", kBlack}}},
        {"/*/=Red", "/x", {{"/x", kBlack}}},          // the closing text never comes
        {"#*=Red", "a #x y", {{"a", kBlack}, {" ", kBlack}, {"#x y", kRed}}},  // nothing after: to the line end
        {"\r\n\r\nk=Red\r\n", "k", {{"k", kRed}}},     // empty rule lines are ignored
    };
    for (const auto& c : cases) EXPECT_EQ(colourText(c.rules, c.line), c.tokens) << c.rules << " | " << c.line;
}

TEST(EditorHighlight, ColoursAndStyles) {
    // A base with its own colour and style shows what a rule inherits: an unknown colour keeps
    // 0x123456, and style letters are added to the italic. In "w=a=b" the a is no colour, but b
    // still adds bold.
    const Attr base{0x123456, kItalic};
    struct Case {
        std::string rule;
        std::string word;
        Attr attr;
    } cases[] = {
        {"w=Blue", "w", {kBlue, kItalic}},
        {"w=lime", "w", {0x00FF00, kItalic}},
        {"w=255", "w", {0xFF, kItalic}},
        {"w=16711680px", "w", {0xFF0000, kItalic}},
        {"w=", "w", base},
        {"w=Pink", "w", base},
        {"w", "w", base},
        {"w = Blue", "w ", base},  // nothing trimmed: the word ends in a blank, " Blue" is no colour
        {"w=Red=b=s", "w", {kRed, kItalic | kBold | kStrikeOut}},
        {"w=Red=C", "w", {kRed, kItalic}},
        {"w=Red=BI=x", "w", {kRed, kItalic}},  // a field of several letters is ignored
        {"w=Red=U", "w", {kRed, kItalic}},     // underline only when read-only
        {"w=a=b", "w", {0x123456, kItalic | kBold}},
    };
    for (const auto& c : cases) {
        auto rules = parseRules(c.rule, base, false);
        ASSERT_EQ(rules.size(), 1u) << c.rule;
        EXPECT_EQ(rules[0].word, c.word) << c.rule;
        EXPECT_EQ(rules[0].attr, c.attr) << c.rule;
    }
}

TEST(EditorHighlight, LocaleCaseFoldAndResumingMidLine) {
    CaseFold fold = asciiCaseFold();
    // The rule's 0xC0 now folds to the line's 0xE0, while X still matches x through the ASCII
    // entries.
    fold[0xC0] = 0xE0;
    EXPECT_EQ(colourText("\xC0x=Red", "\xE0X", true, false, fold), (std::vector<Tok>{{"\xE0X", kRed}}));

    // Colouring resumed from a saved state in the middle of a line gives what one pass gives.
    Colourer c(parseRules("{ab}=Red\r\nBase.rte=Blue", Attr{}, false), Attr{}, true, asciiCaseFold(), true);
    std::string line = "x ababab Base.rte/yyyy  zz ab";
    std::vector<std::pair<std::size_t, Attr>> whole, pieces;
    ColourState st;
    // Runs are spread into one entry per byte, so the two passes may split runs differently and
    // still compare equal.
    c.colour(line, st, line.size(), [&](std::size_t b, std::size_t e, const Attr& a) {
        for (auto i = b; i < e; ++i) whole.push_back({i, a});
    });
    ColourState rs;
    // The limits 1, 4, 7 and so on fall inside the ababab run and the Base.rte token; the last,
    // 31, lies past the 29 bytes. A byte reported twice or skipped between steps would make the
    // lists differ.
    for (std::size_t to = 1; rs.pos < line.size(); to += 3) {
        ColourState saved = rs;  // a copy carries everything needed to go on
        c.colour(line, saved, to, [&](std::size_t b, std::size_t e, const Attr& a) {
            for (auto i = b; i < e; ++i) pieces.push_back({i, a});
        });
        rs = saved;
    }
    EXPECT_EQ(pieces, whole);
}

}  // namespace
