// The editor controller driven by real key codes, characters and clicks; drawing checked as recorded runs.
#include <gtest/gtest.h>

#include <random>

#include "editor/hilight_memo.h"
#include "memo_fixture.h"
#include "platform/headless/headless_platform.h"

using namespace vantrel;
using editor::Pos;
using namespace platform::vk;
using platform::kModCtrl;
using platform::kModShift;
using platform::headless::HeadlessPlatform;
using platform::headless::RecordingSurface;

namespace {

constexpr std::uint32_t kBlue = 0xFF0000;

// The program's editor control: window colour, "Courier New" 8, sunken.
platform::ControlSettings memoSpec() {
    platform::ControlSettings s;
    s.color = platform::kColorWindow;
    s.font.face = "Courier New";
    s.sunken = true;
    return s;
}

// The words counted are exactly those a fresh count of the text finds, each as often.
void expectFreshCounts(const editor::CompletionWords& words, const editor::TextStore& store) {
    editor::CompletionWords fresh;
    fresh.markStale();
    fresh.build(store);
    EXPECT_EQ(words.size(), fresh.size());
    for (const std::string& w : fresh.startingWith("", SIZE_MAX)) EXPECT_EQ(words.occurrences(w), fresh.occurrences(w)) << w;
}

struct Editor : testing_support::MemoTest {
    Editor() : MemoTest(memoSpec()) {}
    void setText(const std::string& bytes) { loadBytes(bytes); }
    editor::EditorController& c() { return memo.controller(); }
    void press(int key, unsigned mods = 0, int times = 1) {
        for (int i = 0; i < times; ++i) w->press(key, mods);
    }
};

TEST_F(Editor, DrawsRunsAtTheirCellsInTheRuleColours) {
    setText("\ta Base.rte b\r\nBASE.RTE/x\r\nxBase.rte");
    RecordingSurface s = w->paint();
    auto row0 = s.runsOn(0);
    ASSERT_EQ(row0.size(), 6u);
    EXPECT_EQ(row0[0].col, 0);
    EXPECT_EQ(row0[0].text, "        ");  // the TAB as blanks: the first character stands at column 8
    EXPECT_EQ(row0[1].col, 8);
    EXPECT_EQ(row0[1].text, "a");
    EXPECT_EQ(row0[3].col, 10);
    EXPECT_EQ(row0[3].text, "Base.rte");
    EXPECT_EQ(row0[3].fg, kBlue);
    EXPECT_EQ(row0[3].style, 0);  // "U" is ignored when not read-only
    EXPECT_EQ(row0[4].fg, 0u);      // the blank after it is not coloured
    EXPECT_EQ(row0[1].bg, platform::kColorWindow);
    EXPECT_EQ(s.runsOn(1)[0].fg, kBlue);
    EXPECT_EQ(s.runsOn(2)[0].fg, 0u);
    EXPECT_EQ(s.rowText(1), "BASE.RTE/x");
}

TEST(EditorSettings, HighlightingOffAndReadOnly) {
    for (bool readOnly : {false, true}) {
        HeadlessPlatform p;
        auto main = p.windows().createMainWindow({});
        platform::ControlSettings settings = memoSpec();
        settings.font.color = 0x123456;
        THIhilightMemo memo{"DefinitionMemo", p, *main, settings};
        setDefinitionMemoProperties(memo, p);
        memo.settings.highlight = readOnly;  // off in the first round
        memo.settings.readOnly = readOnly;
        memo.create();
        p.files["f"] = "x Base.rte";
        TData v = TData::str("f");
        memo.doLoad(v, 4);
        p.editorWindow->type("typed");
        EXPECT_EQ(memo.text(0).toText(), readOnly ? "x Base.rte\r\n" : "typedx Base.rte\r\n");
        p.editorWindow->press('Z', kModCtrl);
        auto runs = p.editorWindow->paint().runsOn(0);
        ASSERT_FALSE(runs.empty());
        EXPECT_EQ(runs.front().fg, 0x123456u);  // plain text in the font's colour
        EXPECT_EQ(runs.back().text, "Base.rte");
        EXPECT_EQ(runs.back().fg, readOnly ? kBlue : 0x123456u);
        EXPECT_EQ(runs.back().style, readOnly ? platform::kRunUnderline : 0);  // "U" counts when read-only
    }
}

TEST_F(Editor, SelectionIsDrawnInTheSystemHighlightColours) {
    setText("abc Base.rte\r\nxyz");
    press(Right, 0, 2);
    press(Down, kModShift);  // from (0,2) to (1,2)
    RecordingSurface s = w->paint();
    auto row0 = s.runsOn(0);
    ASSERT_GE(row0.size(), 2u);
    EXPECT_EQ(row0[0].text, "ab");
    EXPECT_EQ(row0[0].bg, platform::kColorWindow);
    EXPECT_EQ(row0[1].text, "c");
    EXPECT_EQ(row0[1].fg, platform::kColorHighlightText);
    EXPECT_EQ(row0[1].bg, platform::kColorHighlight);
    EXPECT_EQ(row0.back().text, "Base.rte");
    EXPECT_EQ(row0.back().bg, platform::kColorHighlight);  // selected words lose their rule colour
    auto row1 = s.runsOn(1);
    EXPECT_EQ(row1[0].text, "xy");
    EXPECT_EQ(row1[0].bg, platform::kColorHighlight);
    EXPECT_EQ(row1[1].bg, platform::kColorWindow);
}

TEST_F(Editor, MarginMarkStraightAtEightyZigzagBeyond) {
    w->resize(100, 10);
    setText(std::string(80, 'a') + "   \r\n" + std::string(81, 'a') + "  \t\r\n" + std::string(9, '\t') + "x\r\n" +
            std::string(10, '\t') + "x");
    RecordingSurface s = w->paint();
    std::map<int, bool> zig;
    for (const auto& m : s.marks) {
        EXPECT_EQ(m.col, 80);
        EXPECT_EQ(m.color, 0xFF0000u);
        zig[m.row] = m.zigzag;
    }
    EXPECT_FALSE(zig[0]);  // 80 characters before the trailing blanks
    EXPECT_TRUE(zig[1]);   // 81
    EXPECT_FALSE(zig[2]);  // x at column 72
    EXPECT_TRUE(zig[3]);   // x at column 80: the 81st cell
    EXPECT_FALSE(zig[4]);  // below the text
    // Scrolled sideways the mark moves with the text.
    w->resize(40, 10);
    press(Down);
    press(End);
    ASSERT_GT(c().leftColumn(), 0u);
    s = w->paint();
    ASSERT_FALSE(s.marks.empty());
    EXPECT_EQ(s.marks[0].col, 80 - static_cast<int>(c().leftColumn()));
}

TEST_F(Editor, TypingEnterOverwriteAndTabStayInTheText) {
    w->type("ab");
    press(Left);
    press(Insert);
    w->type("X");  // overwrites the b
    EXPECT_EQ(text(), "aX\r\n");
    press(Insert);
    press(Home);
    w->type("-");  // inserts again
    EXPECT_EQ(text(), "-aX\r\n");
    press(Tab);    // typed into the text: blanks to the next tab stop
    EXPECT_EQ(text(), "-       aX\r\n");
    EXPECT_EQ(c().caret(), (Pos{0, 8}));
    press(End);
    press(Return);
    w->type("y");
    EXPECT_EQ(text(), "-       aX\r\ny\r\n");
}

TEST_F(Editor, AutoIndentOnEnterTabAndBackspace) {
    setText("root\r\n    four\r\n        eight\r\n");
    press(Down, 0, 2);
    press(End);
    press(Return);  // the new line starts at the indentation above
    EXPECT_EQ(c().caret(), (Pos{3, 8}));
    press(Back);    // back to the indentation column of the nearest line indented less
    EXPECT_EQ(c().caret(), (Pos{3, 4}));
    press(Back);
    EXPECT_EQ(c().caret(), (Pos{3, 0}));
    press(Tab);     // forward to the next indentation column above
    EXPECT_EQ(c().caret(), (Pos{3, 8}));
    press(Tab);     // none further: the next tab stop
    EXPECT_EQ(c().caret(), (Pos{3, 16}));
    w->type("z");
    EXPECT_EQ(text(), "root\r\n    four\r\n        eight\r\n                z\r\n");
    // Enter inside the leading blanks keeps the rest of the line where it was.
    press(Up);
    press(Home);
    EXPECT_EQ(c().caret(), (Pos{2, 8}));  // Home goes to the indentation first
    press(Left, 0, 3);
    press(Return);
    EXPECT_EQ(text(), "root\r\n    four\r\n     \r\n        eight\r\n                z\r\n");
}

TEST_F(Editor, CompletionOffersWordsOfTheTextAndTakesOne) {
    setText("Base.rte Bazooka Ba Bat\r\nBasic\r\n");
    press(Down, kModCtrl);  // (only scrolls)
    press(End, kModCtrl);
    press(Return);
    w->type("B");
    EXPECT_FALSE(w->completionShown);  // one character is not enough
    w->type("a");
    ASSERT_TRUE(w->completionShown);
    EXPECT_EQ(w->completionItems, (std::vector<std::string>{"Base", "Basic", "Bat", "Bazooka"}));  // "Ba" is too short
    w->type("s");
    EXPECT_EQ(w->completionItems, (std::vector<std::string>{"Base", "Basic"}));
    press(Down);
    EXPECT_EQ(w->completionSelected, 1);
    press(Return);  // takes "Basic", no line break
    EXPECT_FALSE(w->completionShown);
    EXPECT_EQ(text(), "Base.rte Bazooka Ba Bat\r\nBasic\r\nBasic\r\n");
    w->type(" Bo");
    EXPECT_FALSE(w->completionShown);  // nothing begins with "Bo"
    press(Back);
    w->type("a");
    ASSERT_TRUE(w->completionShown);
    press(Escape);
    EXPECT_FALSE(w->completionShown);
    EXPECT_EQ(text(), "Base.rte Bazooka Ba Bat\r\nBasic\r\nBasic Ba\r\n");
    w->type("z");
    press(Tab);  // Tab takes it too
    EXPECT_EQ(text(), "Base.rte Bazooka Ba Bat\r\nBasic\r\nBasic Bazooka\r\n");
    // Words typed since the load are offered too; words removed are not.
    press(Return);
    w->type("Bazz");
    press(Return);
    w->type("Baz");
    EXPECT_EQ(w->completionItems, (std::vector<std::string>{"Bazooka", "Bazz"}));
    press(Escape);
    press(Up);
    press(End);
    press(Back, 0, 4);
    press(Down);
    press(End);
    press(Back);
    w->type("z");
    EXPECT_EQ(w->completionItems, (std::vector<std::string>{"Bazooka"}));
}

// A text too large to count at once: a keystroke counts one slice of its words and the rest come in idle time;
// edits on lines already counted and on lines not yet counted while that goes on leave exactly the counts of a
// fresh count of the final text.
TEST_F(Editor, CompletionWordsOfAHugeLoadComeInIdleTime) {
    std::string t;
    while (t.size() < (5u << 20)) t += "\tWord = Base.rte/Thing\r\n";
    t += "Zebra Zeppelin\r\n";
    setText(t);
    EXPECT_TRUE(w->idleRequested);
    press(Home, kModCtrl);
    w->type("Ze");
    EXPECT_FALSE(w->completionShown) << "the words at the end are not counted yet";
    EXPECT_TRUE(c().words().stale());
    w->type("x Word Zeppelin ");  // on a counted line
    press(End, kModCtrl);
    press(Up);
    w->type("Zeal ");  // on a line not counted yet
    w->runIdle();
    EXPECT_FALSE(c().words().stale());
    expectFreshCounts(c().words(), c().store());
    press(Home, kModCtrl);
    w->type("Zep");
    ASSERT_TRUE(w->completionShown);
    EXPECT_EQ(w->completionItems, (std::vector<std::string>{"Zeppelin"}));
}

// One line too long to count at once: characters typed into its counted part, at its edge and beyond it while
// it is counted in parts leave the counts of a fresh count.
TEST_F(Editor, TypingIntoALongLineCountedInParts) {
    std::string line;
    while (line.size() < (5u << 20)) line += "Word Base.rte/Thing ";
    setText(line);
    press(Right, 0, 3);
    w->type("Zq");  // the first word character counts a part of the line; the rest is typed into it
    c().select({0, 3000000}, {0, 3000000});  // beyond the part counted so far
    w->type("ee Zr");
    press(End);
    w->type(" Zs");
    w->runIdle();
    ASSERT_FALSE(c().words().stale());
    expectFreshCounts(c().words(), c().store());
}

// The first key on a long untouched line splits it into pieces around its character, the loaded bytes untouched:
// the bytes are those of typing into its TAB-expanded form, undo gives back the loaded line with its TABs, and redo
// and a key at the line's start after the undo give what typing into the loaded line gives.
TEST_F(Editor, TheFirstKeyOnALongLinePutsItsCharacterIn) {
    std::string line;
    while (line.size() < (3u << 20)) line += "\tFilePath = Base.rte/x.png\t// note ";
    const std::string loaded = line + "\n\tnext\r\n";
    std::string edited = vantrel::expandTabs(line);
    edited.insert(20, "Q");
    setText(loaded);
    EXPECT_TRUE(c().store().isLoaded(0));
    ASSERT_TRUE(text() == loaded);

    c().select({0, 20}, {0, 20});
    w->type("Q");
    EXPECT_TRUE(text() == edited + "\n\tnext\r\n");
    EXPECT_EQ(c().caret(), (editor::Pos{0, 21}));
    EXPECT_TRUE(c().store().lineSize(0) == edited.size());
    press('Z', platform::kModCtrl);
    EXPECT_TRUE(text() == loaded) << "undo gives back the loaded line";
    EXPECT_TRUE(c().store().isLoaded(0));
    press('Y', platform::kModCtrl);
    EXPECT_TRUE(text() == edited + "\n\tnext\r\n");
    press('Z', platform::kModCtrl);
    c().select({0, 0}, {0, 0});
    w->type("R");
    EXPECT_TRUE(text() == "R" + vantrel::expandTabs(line) + "\n\tnext\r\n");
    EXPECT_EQ(c().invariantFault(), "");
}

// Words counted a few bytes at a time, a line in several parts, with a line rewritten between the parts (the
// line being counted, one counted, one not yet counted): the counts end as a fresh count of the final text.
TEST(EditorWords, LinesCountedInPartsAroundEdits) {
    for (std::size_t budget = 1; budget < 40; budget += 3)
        for (std::size_t edited = 0; edited < 3; ++edited)
            for (int editAfter = 0; editAfter < 6; ++editAfter) {
                editor::TextStore store;
                store.load("alpha beta gamma delta alpha zeta\r\nbeta epsilon\r\nomega alpha\r\n");
                editor::CompletionWords words;
                words.markStale();
                for (int step = 0; !words.buildSome(store, budget); ++step) {
                    if (step != editAfter) continue;
                    const std::string before(store.line(edited));
                    std::string after = "theta alpha ";
                    after += before.substr(0, 7);
                    store.setLine(edited, after);
                    words.linesReplaced(
                        edited, 1, [&](std::size_t) { return std::string_view(before); }, 1,
                        [&](std::size_t) { return store.line(edited); });
                }
                SCOPED_TRACE(testing::Message() << budget << " " << edited << " " << editAfter);
                expectFreshCounts(words, store);
            }
}

// An edit within one line that still holds its TABs writes it TAB-expanded: the counts follow only the words
// around the edit, and stay those of a fresh count for edits inside a TAB, at a word's edges and across words,
// typed or pasted, and after their undo and redo.
TEST_F(Editor, WordsFollowAnEditOfALineWithTabs) {
    struct Case {
        Pos from, to;
        const char* typed;
    };
    const Case cases[] = {
        {{0, 0}, {0, 0}, "x"},     // before the first TAB
        {{0, 3}, {0, 3}, "abc"},   // inside the first TAB
        {{0, 8}, {0, 8}, "q"},     // a word's start, right after a TAB
        {{0, 13}, {0, 13}, "z"},   // a word's end, right before a TAB
        {{0, 10}, {0, 10}, " "},   // splits a word
        {{0, 12}, {0, 18}, "ing"}, // across a TAB, joining two words
        {{0, 14}, {0, 15}, "xy"},  // inside the second TAB, past it
        {{0, 30}, {0, 30}, "end"}, // beyond the text of the line
    };
    for (const Case& k : cases)
        for (bool paste : {false, true}) {
            SCOPED_TRACE(testing::Message() << k.from.col << "-" << k.to.col << " " << k.typed << (paste ? " pasted" : ""));
            setText("\tstart\tmiddle\tword\r\nstart middle\r\n");
            w->runIdle();
            c().select(k.from, k.to);
            if (paste) {
                p.clipboardText = k.typed;
                press('V', kModCtrl);
            } else {
                w->type(k.typed);
            }
            expectFreshCounts(c().words(), c().store());
            while (c().canUndo()) {
                press('Z', kModCtrl);
                expectFreshCounts(c().words(), c().store());
            }
            EXPECT_EQ(text(), "\tstart\tmiddle\tword\r\nstart middle\r\n");
            while (c().canRedo()) {
                press('Y', kModCtrl);
                expectFreshCounts(c().words(), c().store());
            }
        }
}

TEST_F(Editor, SelectionWordsClipboardUndoRedo) {
    setText("alpha beta\tgamma\r\ndelta");
    press(Right, kModCtrl);
    EXPECT_EQ(c().caret(), (Pos{0, 6}));
    press(Right, kModCtrl | kModShift);
    EXPECT_EQ(c().selectedText(), "beta\t");  // the untouched line gives its TAB back
    press('C', kModCtrl);
    EXPECT_EQ(p.clipboardText, "beta\t");
    EXPECT_EQ(p.clipboardCalls, (std::vector<std::string>{"open", "empty", "set", "close"}));
    press('X', kModCtrl);
    EXPECT_EQ(text(), "alpha gamma\r\ndelta\r\n");
    press(End, kModCtrl);
    press('V', kModCtrl);
    EXPECT_EQ(text(), "alpha gamma\r\ndeltabeta       \r\n");  // pasted into an edited line: TAB expanded
    p.clipboardText = "1\r\n2\r\n";
    press('V', kModCtrl);
    EXPECT_EQ(c().caret(), (Pos{3, 0}));
    EXPECT_EQ(text(), "alpha gamma\r\ndeltabeta       1\r\n2\r\n\r\n");
    press('Z', kModCtrl);
    press('Z', kModCtrl);
    EXPECT_EQ(text(), "alpha gamma\r\ndelta\r\n");
    press('Y', kModCtrl);
    EXPECT_EQ(text(), "alpha gamma\r\ndeltabeta       \r\n");
    press('A', kModCtrl);
    EXPECT_EQ(c().selectedText(), "alpha gamma\r\ndeltabeta       ");
    w->click(2, 0, 0, 2);  // a double-click selects a word
    EXPECT_EQ(c().selectedText(), "alpha");
    w->click(1, 1);
    w->client.mouseDown(1, 1, 0, 1);
    w->client.mouseDrag(3, 0);  // dragging selects
    w->client.mouseUp();
    EXPECT_EQ(c().selectedText(), "ha gamma\r\nd");
    press(Delete);
    EXPECT_EQ(text(), "alpeltabeta       \r\n");
}

// The key table: modifiers that choose between commands of one key, and keys the editor leaves alone.
TEST(EditorKeys, EachKeyWithItsModifiersHasItsCommand) {
    using editor::Command;
    constexpr unsigned S = kModShift, C = kModCtrl, A = platform::kModAlt;
    struct Case {
        int key;
        unsigned mods;
        Command command;
    } cases[] = {
        {'Z', C, Command::Undo},          {'Z', C | S, Command::Redo},          {'Y', C, Command::Redo},
        {'Z', 0, Command::None},          {Insert, S, Command::Paste},          {Insert, C, Command::Copy},
        {Insert, C | S, Command::Paste},  {Insert, 0, Command::ToggleOverwrite}, {Delete, S, Command::Cut},
        {Delete, C, Command::DeleteForward}, {Left, S, Command::CharLeft},      {Left, C | S, Command::WordLeft},
        {Up, C, Command::ScrollUp},       {Home, C, Command::TextHome},         {End, S, Command::LineEnd},
        {Next, C, Command::PageDown},     {'3', C | S, Command::ToggleBookmark}, {'3', C, Command::GoToBookmark},
        {'3', 0, Command::None},          {'A', C | A, Command::SelectAll},     {Escape, 0, Command::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(static_cast<int>(editor::commandFor(c.key, c.mods)), static_cast<int>(c.command))
            << c.key << " mods " << c.mods;
}

TEST_F(Editor, BookmarksFollowTheirLines) {
    setText("a\r\nb\r\nc\r\nd");
    press(Down, 0, 2);
    press('3', kModCtrl | kModShift);
    EXPECT_EQ(c().bookmark(3), std::optional<std::size_t>(2));
    press(Home, kModCtrl);
    press(Return);
    EXPECT_EQ(c().bookmark(3), std::optional<std::size_t>(3));
    press('3', kModCtrl);
    EXPECT_EQ(c().caret(), (Pos{3, 0}));
}

TEST_F(Editor, ScrollingWheelAndPages) {
    std::string t;
    for (int i = 0; i < 1000; ++i) t += "line" + std::to_string(i) + "\r\n";
    setText(t);
    w->client.wheel(-120);
    EXPECT_EQ(c().topLine(), 3u);
    EXPECT_EQ(c().caret(), (Pos{0, 0}));  // the wheel moves only the view
    press(Next);
    EXPECT_EQ(c().caret().line, 36u);
    w->client.scroll(true, platform::ScrollAction::Track, 900);
    EXPECT_EQ(c().topLine(), 900u);
    EXPECT_EQ(w->vertical.pos, 900);
    EXPECT_EQ(w->vertical.page, 36);
    EXPECT_EQ(w->paint().rowText(0), "line900");
    w->client.scroll(true, platform::ScrollAction::Bottom, 0);
    EXPECT_EQ(c().topLine(), 999u);  // the view never starts below the last line
    press(End, kModCtrl);
    EXPECT_EQ(c().caret(), (Pos{999, 7}));
    EXPECT_EQ(w->caretRow, static_cast<int>(999 - c().topLine()));
    EXPECT_TRUE(w->caretShown);
}

// Typing at the end of the widest line changes the sideways range a page at a time, not every key (the real
// window redraws a bar whose range changed), and the range always reaches a page past the line's end.
TEST_F(Editor, SidewaysRangeGrowsAPageAtATime) {
    setText("short\r\n" + std::string(500, 'x') + "\r\n");
    press(Down);
    press(End);
    const int page = w->horizontal.page;
    int changes = 0, last = w->horizontal.max;
    for (int i = 0; i < 10 * page; ++i) {
        w->type("y");
        const int width = 501 + i;
        EXPECT_GE(w->horizontal.max, width + page);
        EXPECT_LT(w->horizontal.max, width + 2 * page);
        changes += w->horizontal.max != last;
        last = w->horizontal.max;
    }
    EXPECT_LE(changes, 11);
    w->client.scroll(false, platform::ScrollAction::Track, w->horizontal.max - page);
    EXPECT_EQ(w->paint().rowText(1), "");  // dragged to its end the bar shows what lies past the line
}

// A paint far to the right on a long line gives what colouring the whole line gives.
TEST_F(Editor, LongLineScrolledSidewaysPaintsLikeTheWholeLine) {
    std::string line;
    for (int i = 0; i < 3000; ++i) line += (i % 3 ? "word\t" : "Base.rte/x ");
    setText(line);
    editor::Colourer whole(editor::parseRules("Base.rte=Blue=U", {}, false), {}, true, editor::asciiCaseFold(), true);
    std::string shown = vantrel::expandTabs(line);
    std::vector<std::uint32_t> colourOfCell;
    for (const auto& t : whole.tokens(line)) {
        std::size_t n = vantrel::cellOfByte(line, t.end) - vantrel::cellOfByte(line, t.begin);
        colourOfCell.insert(colourOfCell.end(), n, t.attr.color);
    }
    for (int target : {20000, 5, 23900, 12345}) {
        w->client.scroll(false, platform::ScrollAction::Track, target);
        ASSERT_EQ(c().leftColumn(), static_cast<std::size_t>(target));
        RecordingSurface s = w->paint();
        EXPECT_EQ(s.rowText(0), shown.substr(static_cast<std::size_t>(target), 67)) << target;
        for (const auto& r : s.runsOn(0))
            EXPECT_EQ(r.fg, colourOfCell[static_cast<std::size_t>(target + r.col)]) << target << " " << r.col;
    }
}

// The same after keys typed into the long line, in its middle and at its start (an edited line keeps the colouring
// checkpoints before each change): a paint far to the right gives what colouring the whole edited line gives.
TEST_F(Editor, LongLineEditedThenScrolledSidewaysPaintsLikeTheWholeLine) {
    std::string line;
    for (int i = 0; i < 3000; ++i) line += (i % 3 ? "word\t" : "Base.rte/x ");
    setText(line);
    editor::Colourer whole(editor::parseRules("Base.rte=Blue=U", {}, false), {}, true, editor::asciiCaseFold(), true);
    w->client.scroll(false, platform::ScrollAction::Track, 23000);
    for (const Pos at : {Pos{0, 12000}, Pos{0, 16000}, Pos{0, 3}}) {
        w->client.scroll(false, platform::ScrollAction::Track, 23000);
        w->paint();  // checkpoints as far as the far right
        c().select(at, at);
        w->type(" base.RTE/y");
        const std::string shown = text().substr(0, text().size() - 2);
        std::vector<std::uint32_t> colourOfCell;
        for (const auto& t : whole.tokens(shown)) colourOfCell.insert(colourOfCell.end(), t.end - t.begin, t.attr.color);
        for (int target : {23000, 11990, 20000, 5}) {
            w->client.scroll(false, platform::ScrollAction::Track, target);
            RecordingSurface s = w->paint();
            EXPECT_EQ(s.rowText(0), shown.substr(static_cast<std::size_t>(target), 67)) << target;
            for (const auto& r : s.runsOn(0))
                EXPECT_EQ(r.fg, colourOfCell[static_cast<std::size_t>(target + r.col)]) << target << " " << r.col;
        }
    }
}

// A reproducible random run of typing, keys and clipboard use; undoing all of it gives the loaded
// text back (as edited lines write their TABs as blanks), and redoing all gives the final text.
TEST_F(Editor, RandomEditingUndoesAndRedoesExactly) {
    setText("one\r\n  two three\r\n\r\nfour\r\n");
    std::mt19937 rng(7);
    const int keys[] = {Left, Right, Up, Down, Home, End, Return, Back, Delete, Tab, Prior, Next};
    for (int step = 0; step < 400; ++step) {
        switch (rng() % 5) {
            case 0: w->type(std::string(1, static_cast<char>('a' + rng() % 26))); break;
            case 1: press(keys[rng() % std::size(keys)], rng() % 3 == 0 ? kModShift : 0u); break;
            case 2: press(Right, kModCtrl | (rng() % 2 ? kModShift : 0u)); break;
            case 3: press(rng() % 2 ? 'C' : 'V', kModCtrl); break;
            default: w->type(" x"); break;
        }
        press(Escape);
        ASSERT_EQ(c().invariantFault(), "") << "step " << step;
    }
    std::string final = text();
    while (c().canUndo()) {
        press('Z', kModCtrl);
        ASSERT_EQ(c().invariantFault(), "") << "undo";
    }
    EXPECT_EQ(text(), "one\r\n  two three\r\n\r\nfour\r\n");
    while (c().canRedo()) {
        press('Y', kModCtrl);
        ASSERT_EQ(c().invariantFault(), "") << "redo";
    }
    EXPECT_EQ(text(), final);
}

}  // namespace
