// The text rules of the workflow: templates, replacing, splitting paths and file names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/link.h"
#include "workflow/file_part.h"
#include "workflow/format_str.h"
#include "workflow/multi_str_data.h"
#include "workflow/replace.h"

using namespace vantrel;

namespace {

class TextElements : public ::testing::Test {
protected:
    void SetUp() override { Runtime::setLive(true); }
    void TearDown() override { Runtime::setLive(false); }
};

// Collects what an event fires, as text, with its kind.
struct Sink {
    std::vector<std::string> texts;
    std::vector<DataKind> kinds;
    WorkPoint point() {
        return [this](TData& v, std::uint16_t) {
            texts.push_back(v.toText());
            kinds.push_back(v.kind);
        };
    }
};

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

TEST_F(TextElements, FormatterUnwiredInputsTakeTheTriggeringValueOnce) {
    THIFormatStr folder("FolderFormat", "%1/", 2);
    Sink sink;
    folder.onFString.connect(sink.point());
    TData v = TData::str("Pistol.rte");
    folder.doString(v, 0);
    TData number = TData::integer(42);
    folder.doString(number, 0);
    TData nothing;
    folder.doString(nothing, 0);
    EXPECT_EQ(sink.texts, (std::vector<std::string>{"Pistol.rte/", "42/", "/"}));
    EXPECT_EQ(sink.kinds[0], DataKind::Str);
}

TEST_F(TextElements, ChainedFormattersBuildTheIncludeLine) {
    std::string target = "a%2b/";
    THIFormatStr include("IncludeFormat", "IncludeFile = %1", 1);
    THIFormatStr path("IncludePathFormat", "%1%2", 2);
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

TEST(ReplaceAll, Rules) {
    struct Case {
        const char* why;
        std::string text, search, replacement, expected;
    } cases[] = {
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
    };
    for (const auto& c : cases) EXPECT_EQ(replaceAll(c.text, c.search, c.replacement), c.expected) << c.why;
}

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
        const std::string out = replaceAll(c.text, c.search, "b", [&] { return c.answers.at(asked++) != 0; });
        EXPECT_EQ(out, c.expected) << c.text;
        EXPECT_EQ(asked, c.answers.size()) << c.text;
    }
}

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
    editorText.clear();
    folder.doReplace(click, 0);
    EXPECT_EQ(asked, (std::vector<std::string>{"text", "search", "replacement", "text", "search", "replacement"}));
    EXPECT_EQ(sink.texts, (std::vector<std::string>{"B/a\r\n", ""}));
    EXPECT_EQ(click.toText(), "ignored");  // wired inputs leave the triggering value alone
}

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
    r.veto.connect([&](std::uint16_t) { return TData::str(++asked == 2 ? "1" : "0"); });
    Sink sink;
    r.onResult.connect(sink.point());
    TData v = TData::str("aaa");
    r.doReplace(v, 0);
    EXPECT_EQ(sink.texts, (std::vector<std::string>{"bab"}));
    EXPECT_EQ(asked, 3);
}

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
        std::vector<std::string> fired;
        splitter.out[0].connect([&](TData& v, std::uint16_t) { fired.push_back("1:" + v.toText()); });
        splitter.out[1].connect([&](TData& v, std::uint16_t) { fired.push_back("2:" + v.toText()); });
        TData v = TData::str(c.path);
        splitter.doSplit(v, 0);
        EXPECT_EQ(fired, (std::vector<std::string>{"1:" + c.out1, "2:" + c.out2})) << c.path;
    }
}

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
        EXPECT_EQ(sink.texts, c.fired) << c.path;
    }
}

}  // namespace
