// The text rules of the workflow: templates, replacing, splitting paths and file names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/link.h"
#include "text/splice_text.h"
#include "text/text_source.h"
#include "workflow/file_part.h"
#include "workflow/format_str.h"
#include "workflow/hub.h"
#include "workflow/multi_str_data.h"
#include "workflow/replace.h"

using namespace vantrel;

namespace {

// Tests that drive elements run with the runtime live, and TearDown switches it off so that the
// setting doesn't carry over into the next test. The tests of the free functions and of the piece
// replacer use plain TEST and do without it.
class TextElements : public ::testing::Test {
protected:
    void SetUp() override { Runtime::setLive(true); }
    void TearDown() override { Runtime::setLive(false); }
};

// Collects what an event fires, as text, with its kind.
struct Sink {
    std::vector<std::string> texts;
    std::vector<DataKind> kinds;
    // The callback holds this, so the Sink must stay where it is for as long as the event can
    // fire: don't copy or move it after connecting. The text is taken at the moment of firing, so
    // later changes to the value don't show.
    WorkPoint point() {
        return [this](TData& v, std::uint16_t) {
            texts.push_back(v.toText());
            kinds.push_back(v.kind);
        };
    }
};

// Placeholders are filled in passes, %1 first, then %2, and so on up to the number of inputs. Mask
// "%1%2" with "a%2b/" and "Pistol.ini" becomes "a%2b/%2" after pass 1, and pass 2 fills both
// places. Digits put in by a pass must not alter a placeholder's number: "%2%1" with "5" and "x"
// passes through "%2" followed by "5", and still ends as "x5", not as an unknown %25.
TEST(FormatTemplate, Rules) {
    struct Case {
        const char* why;
        std::string mask;
        std::vector<std::string> inputs;
        std::string expected;
    } cases[] = {
        {"folder", "%1/", {"Pistol.rte", ""}, "Pistol.rte/"},
        {"empty folder", "%1/", {"", ""}, "/"},
        {"category and folder", "%1%2", {"Base.rte/Devices/", "Pistol.rte/"}, "Base.rte/Devices/Pistol.rte/"},
        {"include line", "IncludeFile = %1", {"Base.rte/Devices/Pistol.rte/"},
         "IncludeFile = Base.rte/Devices/Pistol.rte/"},
        {"every occurrence", "%1-%1", {"ab"}, "ab-ab"},
        {"%10 untouched by pass 1", "%10|%1", {"x"}, "%10|x"},
        {"%12 untouched by pass 1", "%12", {"x", "y"}, "%12"},
        {"two-digit pass", "%1.%10", {"a", "", "", "", "", "", "", "", "", "j"}, "a.j"},
        {"above N stays", "%1%3", {"a", "b"}, "a%3"},
        {"percent pair", "100%%", {}, "100%"},
        {"pair hides a placeholder", "%%1", {"x"}, "%1"},
        {"pair then placeholder", "%%%1", {"x"}, "%x"},
        {"lone percent stays", "50% %", {"x"}, "50% %"},
        {"pair in input stays two", "%1", {"a%%b"}, "a%%b"},
        {"value not searched in its own pass", "%1", {"%1"}, "%1"},
        {"earlier value searched by later pass", "%1%2", {"a%2b/", "Pistol.ini"}, "aPistol.inib/Pistol.ini"},
        {"later value not searched by earlier pass", "%2", {"x", "%1"}, "%1"},
        {"inserted digit does not lengthen a placeholder", "%2%1", {"5", "x"}, "x5"},
        {"inserted digit does not complete a placeholder", "%1%2", {"%", "3", "Z"}, "%3"},
        {"digit after placeholder in value", "%1", {"2"}, "2"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatTemplate(c.mask, c.inputs), c.expected) << c.why;
}

// With no input wired, the value passed to doString stands in for %1. It goes in as text, so the
// integer 42 gives "42/".
TEST_F(TextElements, FormatterUnwiredInputsTakeTheTriggeringValueOnce) {
    THIFormatStr folder("FolderFormat", "%1/", 2);
    Sink sink;
    folder.onFString.connect(sink.point());
    TData v = TData::str("Pistol.rte");
    folder.doString(v, 0);
    TData number = TData::integer(42);
    folder.doString(number, 0);
    // A none value counts as empty text, and the event still fires, with "/" alone.
    TData nothing;
    folder.doString(nothing, 0);
    EXPECT_EQ(sink.texts, (std::vector<std::string>{"Pistol.rte/", "42/", "/"}));
    EXPECT_EQ(sink.kinds[0], DataKind::Str);
}

// The text made by the first formatter is the triggering value of the second, whose in[0] is left
// unwired and so takes it as %1. The first target shows the effect of the passes across the chain:
// the include formatter has one input and leaves "%2" in "a%2b/" alone, then the path formatter
// fills that one as well as its own.
TEST_F(TextElements, ChainedFormattersBuildTheIncludeLine) {
    std::string target = "a%2b/";
    THIFormatStr include("IncludeFormat", "IncludeFile = %1", 1);
    THIFormatStr path("IncludePathFormat", "%1%2", 2);
    // The target is captured by reference and read again on each trigger, so the assignment
    // between the two clicks is enough to change the second result.
    include.in[0].connect([&](std::uint16_t) { return TData::str(target); });
    path.in[1].connect([](std::uint16_t) { return TData::str("Pistol.ini"); });
    include.onFString.connect([&](TData& v, std::uint16_t i) { path.doString(v, i); });
    Sink sink;
    path.onFString.connect(sink.point());

    TData click;
    include.doString(click, 0);
    target = "Base.rte/Devices/Pistol.rte/";
    include.doString(click, 0);
    EXPECT_EQ(sink.texts, (std::vector<std::string>{"IncludeFile = aPistol.inib/Pistol.ini",
                                                    "IncludeFile = Base.rte/Devices/Pistol.rte/Pistol.ini"}));
}

// The strings are std::string rather than C strings so that a case can carry a NUL byte, given
// with an explicit length. The field why is printed when a case fails.
struct ReplaceCase {
    const char* why;
    std::string text, search, replacement, expected;
};

// One table serves both the whole-text and the cut-text tests, so a rule added here is checked in
// both. It is static because callers keep references and string views into it.
const std::vector<ReplaceCase>& replaceCases() {
    static const std::vector<ReplaceCase> cases = {
        {"folder rewrite", "FilePath = Pistol.rte/Images/Gun.png", "Pistol.rte/", "Base.rte/Devices/Pistol.rte/",
         "FilePath = Base.rte/Devices/Pistol.rte/Images/Gun.png"},
        {"every occurrence", "a\\b\\c\\", "\\", "/", "a/b/c/"},
        {"empty text", "", "a", "b", ""},
        {"empty search finds nothing", "abc", "", "x", "abc"},
        {"empty replacement deletes", "a.b.c", ".", "", "abc"},
        {"no overlap, left to right", "aaa", "aa", "b", "ba"},
        {"inserted text not searched again", "P/x P/", "P/", "B/P/", "B/P/x B/P/"},
        {"case and slash kind matter", "Pistol.rte/ pistol.rte/ Pistol.rte\\", "Pistol.rte/", "X/",
         "X/ pistol.rte/ Pistol.rte\\"},
        {"bytes above 0x7F exact", "\xE9t\xC9t", "\xE9", "e", "et\xC9t"},
        {"embedded NUL", std::string("a\0b", 3), std::string("\0", 1), "-", "a-b"},
        {"search longer than text", "ab", "abc", "x", "ab"},
        {"occurrences side by side", "P/P/xP/", "P/", "B/P/", "B/P/B/P/xB/P/"},
        {"almost an occurrence at the end", "abcab", "abc", "X", "Xab"},
        {"a line break inside the search", "a\r\nb\r\n", "\r\nb", "-", "a-\r\n"},
    };
    return cases;
}

// The search goes left to right and resumes after the occurrence just replaced: in "aaa" the "aa"
// at 0 becomes "b", the search goes on at 2, and the single "a" left there stays, giving "ba".
TEST(ReplaceAll, Rules) {
    for (const auto& c : replaceCases()) EXPECT_EQ(replaceAll(c.text, c.search, c.replacement), c.expected) << c.why;
}

// The rules on a text cut into pieces at every place (and at every pair of places): occurrences that
// span pieces are found as in the whole text, and the veto is asked the same questions in the same order.
std::string replacePieces(const std::vector<std::string_view>& pieces, std::string_view search,
                          std::string_view replacement, const std::function<bool()>& veto = {}) {
    BlockWriter out(0);
    // The replacer writes its result into out, so out is declared first and is taken apart after
    // finish.
    PieceReplacer r(search, replacement, veto, out);
    for (std::string_view p : pieces) r.feed(p);
    // The end of a piece may be the start of an occurrence, so it can't be settled before more
    // text arrives. With search "abc" and text "abcab", the last "ab" is settled here, when it is
    // known that nothing follows.
    r.finish();
    return BlockText(std::move(out).take()).joined();
}

TEST(PieceReplacer, SameResultHoweverTheTextIsCut) {
    for (const auto& c : replaceCases()) {
        const std::string_view t = c.text;
        // Both ends are included, so empty pieces at the start, middle and end are fed too. The 5
        // bytes of "abcab" give 6 cuts in two and 21 cuts in three; the cost grows with the square
        // of the length, so keep the texts in the table short.
        for (std::size_t i = 0; i <= t.size(); ++i) {
            EXPECT_EQ(replacePieces({t.substr(0, i), t.substr(i)}, c.search, c.replacement), c.expected)
                << c.why << " cut at " << i;
            for (std::size_t j = i; j <= t.size(); ++j)
                EXPECT_EQ(replacePieces({t.substr(0, i), t.substr(i, j - i), t.substr(j)}, c.search, c.replacement),
                          c.expected)
                    << c.why << " cut at " << i << " and " << j;
        }
    }
    // One byte a piece, the hardest case for what is held back between pieces.
    const std::string text = "xxPistol.rte/Pistol.rtePistol.rte/Pistol.rte/";
    std::vector<std::string_view> bytes;
    // The substring is taken from a string_view, so the pieces point into text. Taking it from the
    // std::string would leave views of temporaries that are already destroyed.
    for (std::size_t i = 0; i < text.size(); ++i) bytes.push_back(std::string_view(text).substr(i, 1));
    // The second "Pistol.rte" matches ten bytes and then meets "P" instead of "/". Those ten bytes
    // must come out unchanged, while that same "P" begins the next occurrence.
    EXPECT_EQ(replacePieces(bytes, "Pistol.rte/", "B/P/"), "xxB/P/Pistol.rteB/P/B/P/");
}

// An answer of 1 keeps the occurrence. In "aaa" with search "aa", the match at 0 is kept, its
// first "a" is written as it is, and the search resumes at 1, where "aa" is found and replaced,
// giving "ab". After a replacement the search resumes behind the whole occurrence instead, so
// "aaaa" is asked about at 0 and 2.
TEST(ReplaceAll, VetoKeepsAnOccurrenceAndResumesOneCharacterOn) {
    struct Case {
        std::string text, search;
        std::vector<int> answers;  // the veto's answers, in the order it is asked
        std::string expected;
    } cases[] = {
        {"aXaXa", "a", {0, 1, 0}, "bXaXb"},
        {"aaa", "aa", {1, 0}, "ab"},  // kept at 0, found again at 1
        {"aaaa", "aa", {0, 0}, "bb"},
        {"abab", "ab", {1, 1}, "abab"},
    };
    for (const auto& c : cases) {
        std::size_t asked = 0;
        // A question too many makes at() throw, and one too few shows in the count checked below,
        // so the number of questions is pinned from both sides.
        const std::string out = replaceAll(c.text, c.search, "b", [&] { return c.answers.at(asked++) != 0; });
        EXPECT_EQ(out, c.expected) << c.text;
        EXPECT_EQ(asked, c.answers.size()) << c.text;
        const std::string_view t = c.text;
        for (std::size_t i = 0; i <= t.size(); ++i) {
            // The count starts again for each cut, since the answers are read from the beginning
            // on every run.
            asked = 0;
            EXPECT_EQ(replacePieces({t.substr(0, i), t.substr(i)}, c.search, "b",
                                    [&] { return c.answers.at(asked++) != 0; }),
                      c.expected)
                << c.text << " cut at " << i;
            EXPECT_EQ(asked, c.answers.size()) << c.text << " cut at " << i;
        }
    }
}

// The log of names fixes both the order of the three reads and that each input is read once per
// trigger.
TEST_F(TextElements, ReplacerReadsTextSearchReplacementInOrderAndAlwaysFires) {
    THIReplace folder("FolderReplace", "", "");
    std::vector<std::string> asked;
    std::string editorText = "Pistol.rte/a\r\n";
    folder.text.connect([&](std::uint16_t) { asked.push_back("text"); return TData::str(editorText); });
    folder.search.connect([&](std::uint16_t) { asked.push_back("search"); return TData::str("Pistol.rte/"); });
    folder.replacement.connect([&](std::uint16_t) { asked.push_back("replacement"); return TData::str("B/"); });
    Sink sink;
    folder.onResult.connect(sink.point());

    TData click = TData::str("ignored");
    folder.doReplace(click, 0);
    // Empty text is no shortcut: the search and the replacement are still read, and the result
    // event fires with an empty string.
    editorText.clear();
    folder.doReplace(click, 0);
    EXPECT_EQ(asked, (std::vector<std::string>{"text", "search", "replacement", "text", "search", "replacement"}));
    EXPECT_EQ(sink.texts, (std::vector<std::string>{"B/a\r\n", ""}));
    EXPECT_EQ(click.toText(), "ignored");  // wired inputs leave the triggering value alone
}

// A text bigger than a block: read in pieces from its source, the result is blocks that a hub's copies
// share, and nothing of the text read is held while the result's chain runs.
TEST_F(TextElements, BigResultTravelsAsSharedBlocksAfterTheTextIsDropped) {
    std::string line = "\tFilePath = Pistol.rte/Images/Gun.png\r\n";
    std::string big, expected;
    // The loop passes the size of two blocks, so the result can't fit in one. Each line holds one
    // occurrence, which lets the expected text be built alongside without calling the code under
    // test.
    while (big.size() < 2 * BlockWriter::kBlock + 100) {
        big += line;
        expected += "\tFilePath = Base.rte/Devices/Pistol.rte/Images/Gun.png\r\n";
    }
    THIReplace folder("FolderReplace", "", "");
    // A weak pointer watches the source without keeping it alive; a shared one would make the
    // expiry check in the event fail.
    std::weak_ptr<const TextSource> textRead;
    folder.text.connect([&](std::uint16_t) {
        TData t = TData::text(std::make_shared<BlockText>(std::vector<std::string>{big.substr(0, 1000), big.substr(1000)}));
        textRead = t.source;
        return t;
    });
    folder.search.connect([](std::uint16_t) { return TData::str("Pistol.rte/"); });
    folder.replacement.connect([](std::uint16_t) { return TData::str("Base.rte/Devices/Pistol.rte/"); });
    THIHub hub("SaveHub", 2);
    folder.onResult.connect([&](TData& v, std::uint16_t i) {
        // This is checked inside the event, because after doReplace has returned the text would be
        // gone in any case.
        EXPECT_TRUE(textRead.expired());
        hub.fanOut(v, i);
    });
    std::vector<TData> seen;
    for (Event& out : hub.out) out.connect([&](TData& v, std::uint16_t) { seen.push_back(v); });

    TData click;
    folder.doReplace(click, 0);
    ASSERT_EQ(seen.size(), 2u);
    ASSERT_TRUE(seen[0].source);
    // Equal pointers show that the hub's two outputs hand on the same source rather than two
    // copies of the text.
    EXPECT_EQ(seen[0].source, seen[1].source);
    EXPECT_EQ(seen[0].textSize(), expected.size());
    // Comparing inside EXPECT_TRUE keeps a failure from printing both large texts.
    EXPECT_TRUE(seen[1].toText() == expected);
}

// A source that keeps its loaded bytes (as the editor does) gets a result that refers to their unchanged
// runs: a few bytes per change, not a second copy, and it outlives the source and whoever held the bytes.
TEST_F(TextElements, AResultRefersToTheKeptBytesOfItsSource) {
    // The text comes as three chunks: the first half of the loaded bytes, the edited line, the
    // second half. The kept bytes cover the loaded string but not the edited line, so a result
    // that outlives this source can't rely on them for that part.
    class KeepingSource final : public TextSource {
    public:
        KeepingSource(std::shared_ptr<const std::string> loaded, std::string edited)
            : loaded_(std::move(loaded)), edited_(std::move(edited)) {}
        std::size_t size() const override { return loaded_->size() + edited_.size(); }
        bool forEachChunk(const ChunkVisitor& f) const override {
            const std::string_view all(*loaded_);
            const std::size_t half = all.size() / 2;  // an edited line between two untouched runs
            // The && chain stops as soon as the visitor returns false, so no later chunk is handed
            // out after that.
            return f(all.substr(0, half)) && f(edited_) && f(all.substr(half));
        }
        bool stable() const override { return false; }
        // The shared pointer goes along with the view so that whoever refers to the bytes can also
        // keep them alive.
        KeptBytes keptBytes() const override { return {loaded_, *loaded_}; }

    private:
        std::shared_ptr<const std::string> loaded_;
        std::string edited_;
    };
    std::string big;
    const std::string edited = "\tPistol.rte/edited Pistol.rte/\r\n";
    while (big.size() < 3 * BlockWriter::kBlock)
        big += "\tFilePath = Pistol.rte/Images/Gun.png\r\n\tMass = 3\r\n\tRateOfFire = 600\r\n"
               "\tSound = Pistol.rte/Shot.wav\r\n\tSharpLength = 150\r\n";
    auto loaded = std::make_shared<const std::string>(big);
    // This must split at the same half as forEachChunk does, or the reference text would differ
    // from what the source delivers.
    std::string whole = big.substr(0, big.size() / 2) + edited + big.substr(big.size() / 2);
    const std::string want = replaceAll(whole, "Pistol.rte/", "B/");

    THIReplace folder("FolderReplace", "", "");
    // The lambda captures loaded by reference and adds no owner of its own. Once loaded is reset
    // below, the folder must not be triggered again, as the source would be built on a null
    // pointer.
    folder.text.connect([&](std::uint16_t) { return TData::text(std::make_shared<KeepingSource>(loaded, edited)); });
    folder.search.connect([](std::uint16_t) { return TData::str("Pistol.rte/"); });
    folder.replacement.connect([](std::uint16_t) { return TData::str("B/"); });
    std::vector<TData> results;
    // The value is moved out, so the vector takes over the result's reference and clearing it
    // later can release the bytes.
    folder.onResult.connect([&](TData& v, std::uint16_t) { results.push_back(std::move(v)); });
    TData click;
    folder.doReplace(click, 0);
    ASSERT_EQ(results.size(), 1u);

    std::weak_ptr<const std::string> bytes = loaded;
    loaded.reset();
    EXPECT_FALSE(bytes.expired()) << "the result keeps the bytes it refers to";
    const auto* spliced = dynamic_cast<const SpliceText*>(results[0].source.get());
    ASSERT_NE(spliced, nullptr);
    // The source read was not stable, yet the result must be.
    EXPECT_TRUE(results[0].source->stable());
    EXPECT_EQ(results[0].textSize(), want.size());
    EXPECT_TRUE(results[0].toText() == want);
    // A record of 16 bytes per change (every 55 bytes here), not a copy of the text.
    EXPECT_LT(spliced->ownBytes(), big.size() / 2);
    results.clear();
    // With the results cleared, the last owner is gone; a reference left behind in the replacer
    // would show here.
    EXPECT_TRUE(bytes.expired());
}

// With text unwired, the triggering value is the text, and the search and replacement come from
// the constructor. Text without a match passes unchanged, and empty text still fires.
TEST_F(TextElements, SlashReplacerUsesTriggeringValueAndProperties) {
    THIReplace slash("SlashReplace", "\\", "/");
    Sink sink;
    slash.onResult.connect(sink.point());
    for (const char* t : {"Base.rte\\Devices\\Mods\\", "no slash", ""}) {
        TData v = TData::str(t);
        slash.doReplace(v, 0);
    }
    EXPECT_EQ(sink.texts, (std::vector<std::string>{"Base.rte/Devices/Mods/", "no slash", ""}));
}

TEST_F(TextElements, ReplacerAsksWiredVetoPerMatch) {
    THIReplace r("R", "a", "b");
    int asked = 0;
    // The veto's text "1" keeps the match and "0" lets it be replaced. In "aaa" the second of
    // three questions gets "1", so the result is "bab".
    r.veto.connect([&](std::uint16_t) { return TData::str(++asked == 2 ? "1" : "0"); });
    Sink sink;
    r.onResult.connect(sink.point());
    TData v = TData::str("aaa");
    r.doReplace(v, 0);
    EXPECT_EQ(sink.texts, (std::vector<std::string>{"bab"}));
    EXPECT_EQ(asked, 3);
}

// Pieces are counted from the end: the first output gets what follows the last separator, the
// second the piece before it, and anything further left is dropped. A separator at the very start
// does not split, so "\Pistol.rte" keeps its backslash.
TEST_F(TextElements, SplitterWorkedExamples) {
    struct Case {
        std::string path, out1, out2;
    } cases[] = {
        {"C:\\Game\\Mods\\Pistol.rte\\Pistol.ini", "Pistol.ini", "Pistol.rte"},
        {"C:\\Pistol.ini", "Pistol.ini", "C:"},
        {"Pistol.ini", "Pistol.ini", ""},
        {"\\Pistol.rte\\Pistol.ini", "Pistol.ini", "\\Pistol.rte"},
        {"Folder\\", "", "Folder"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        THIMultiStrData splitter("PathSplitter", "\\", 2);
        // One list takes both outputs, with a number in front, so the check covers their order as
        // well. Both fire even when their pieces are empty.
        std::vector<std::string> fired;
        splitter.out[0].connect([&](TData& v, std::uint16_t) { fired.push_back("1:" + v.toText()); });
        splitter.out[1].connect([&](TData& v, std::uint16_t) { fired.push_back("2:" + v.toText()); });
        TData v = TData::str(c.path);
        splitter.doSplit(v, 0);
        EXPECT_EQ(fired, (std::vector<std::string>{"1:" + c.out1, "2:" + c.out2})) << c.path;
    }
}

// The name starts after the last "\" or ":", whichever comes later, so "a\b:c" gives "c".
TEST_F(TextElements, FileNamePartRule) {
    struct Case {
        std::string path;
        std::vector<std::string> fired;
    } cases[] = {
        {"C:\\Game\\Mods\\Pistol.rte\\Pistol.ini", {"Pistol.ini"}},
        {"C:Pistol.ini", {"Pistol.ini"}},
        {"Pistol.ini", {"Pistol.ini"}},
        {"C:\\Mods/Pistol.ini", {"Mods/Pistol.ini"}},  // "/" is no separator
        {"a\\b:c", {"c"}},
        {"C:\\Mods\\", {""}},  // an empty name still fires
        {"", {}},              // an empty path fires nothing
    };
    for (const auto& c : cases) {
        THIFilePartElm part("FileNamePart");
        Sink sink;
        part.onPart.connect(sink.point());
        TData v = TData::str(c.path);
        part.doPart(v, 0);
        // Comparing the whole list tells an event fired with an empty name, {""}, from no event at
        // all, {}.
        EXPECT_EQ(sink.texts, c.fired) << c.path;
    }
}

}  // namespace
