// The editor's memory: the undo history refers to the lines it took out instead of copying them, a large paste
// keeps its lines as slices of the pasted text, and a load, paste or undo that cannot get memory says so and
// leaves the editor as it was. A replaced operator new refuses any single block above a limit a test sets.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "editor/hilight_memo.h"
#include "memo_fixture.h"
#include "support/failing_allocator.h"


using namespace vantrel;
using platform::kModCtrl;
namespace vk = platform::vk;

namespace {

// While it lives, no single allocation may take more than `bytes`.
struct BlockLimit : testing_support::Armed {
    explicit BlockLimit(std::size_t bytes) : Armed({-1, bytes}) {}
};

struct MemoMemory : testing_support::MemoTest {
    std::string manyLines(std::size_t n) {
        std::string t;
        for (std::size_t i = 0; i < n; ++i) ((t += "\tKey") += std::to_string(i)) += " = Base.rte/x\r\n";
        return t;
    }
    std::size_t pieces() {
        std::size_t n = 0;
        memo.controller().store().forEachChunk([&](std::string_view) { ++n; });
        return n;
    }
};

// Select-all and Delete, its undo and its redo exchange the lines with the history: after the undo every line is
// the loaded slice again, so the text comes out as one piece of the loaded bytes.
TEST_F(MemoMemory, DeletingAllAndUndoingKeepsTheLoadedLines) {
    const std::string file = manyLines(5000);
    loadBytes(file);
    w->press('A', kModCtrl);
    w->press(vk::Delete);
    EXPECT_EQ(text(), "\r\n");
    w->press('Z', kModCtrl);
    EXPECT_EQ(text(), file);
    for (std::size_t i = 0; i < memo.controller().store().lineCount(); ++i)
        ASSERT_TRUE(memo.controller().store().isLoaded(i)) << i;
    EXPECT_EQ(pieces(), 1u);
    w->press('Z', kModCtrl | platform::kModShift);  // Ctrl+Shift+Z redoes, as Ctrl+Y does
    EXPECT_EQ(text(), "\r\n");
    w->press('Z', kModCtrl);
    w->press(vk::Down);
    w->press(vk::Down);
    w->press('A', kModCtrl | platform::kModShift);  // Ctrl+Shift+A selects all too
    EXPECT_EQ(memo.controller().selectedText().size(), file.size() - 2);
}

// A large paste keeps its lines as slices of the pasted text (TAB lines written expanded, as every inserted
// line); undo and redo exchange them, and the text is what a small paste of the same text would give. A paste of
// very many lines over a selection of two lines (its records written straight into the index's gap) the same.
TEST_F(MemoMemory, ALargePasteKeepsItsLinesAndUndoesExactly) {
    struct Case {
        std::size_t bytes, lines;  // the clip is at least this long and has at least this many lines
        bool overTwoLines;         // pasted over "ad\r\nta" rather than between "ta" and "il"
    } cases[] = {{editor::EditorController::kSlicedPaste + 100, 0, false}, {0, editor::RecordArray::kLarge + 5, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        loadBytes("head\r\ntail\r\nend\r\n");
        std::string clip;
        std::size_t lines = 1;
        for (int i = 0; clip.size() < c.bytes || lines < c.lines; ++i, ++lines)
            ((clip += i % 5 != 1 ? "line " : "\tTAB ") += std::to_string(i)) += i % 3 ? "\r\n" : "\n";
        clip += "last";
        p.clipboardText = clip;
        if (c.overTwoLines) {
            memo.controller().select({0, 2}, {1, 2});
        } else {
            w->press(vk::Down);
            w->press(vk::Right, 0);
            w->press(vk::Right, 0);
        }
        w->press('V', kModCtrl);
        std::string pasted;  // every break one LF
        for (std::size_t i = 0; i < clip.size(); ++i)
            if (clip[i] != '\r' || clip[i + 1] != '\n') pasted += clip[i];
        std::string expanded;
        for (std::size_t s = 0; s <= pasted.size();) {
            std::size_t e = std::min(pasted.find('\n', s), pasted.size());
            expanded += vantrel::expandTabs(pasted.substr(s, e - s)) + (e < pasted.size() ? "\r\n" : "");
            s = e + 1;
        }
        const std::string want = (c.overTwoLines ? "he" : "head\r\nta") + expanded + "il\r\nend\r\n";
        EXPECT_EQ(text(), want);
        EXPECT_EQ(memo.controller().invariantFault(), "");
        const std::size_t lastLine = memo.controller().store().lineCount() - 2;
        EXPECT_EQ(memo.controller().caret(), (editor::Pos{lastLine, 4}));
        w->press('Z', kModCtrl);
        EXPECT_EQ(text(), "head\r\ntail\r\nend\r\n");
        EXPECT_EQ(memo.controller().invariantFault(), "");
        w->press('Y', kModCtrl);
        EXPECT_EQ(text(), want);
        EXPECT_EQ(memo.controller().invariantFault(), "");
        EXPECT_EQ(w->textThroughBuffer(want.size() + 1), want);
    }
}

// Each operation that cannot get its memory shows one message, and the text, the caret and the history stay.
TEST_F(MemoMemory, OutOfMemoryLeavesTheEditorAsItWas) {
    const std::string file = manyLines(100);
    loadBytes(file);
    std::string lines;
    for (int i = 0; i < 20000; ++i) lines += "x\r\n";
    p.clipboardText = lines;
    w->press('V', kModCtrl);  // its undo takes the 20000 lines out again
    const std::string kept = text();
    const editor::Pos caret = memo.controller().caret();
    p.files["big"] = std::string(200000, '\n');
    const std::string bigClip = std::string(300000, 'x') + "\r\ny";

    struct Case {
        const char* what;
        std::function<void()> act;
        std::string said;
    } cases[] = {
        {"undo", [&] { w->press('Z', kModCtrl); }, "Not enough memory to undo."},
        {"paste", [&] { w->press('V', kModCtrl); }, "Not enough memory to paste."},
    };
    p.clipboardText = bigClip;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        p.errorBoxes.clear();
        {
            BlockLimit limit(100000);
            c.act();
        }
        ASSERT_EQ(p.errorBoxes.size(), 1u);
        EXPECT_EQ(p.errorBoxes[0].caption, "Vantrel 0.2");
        EXPECT_EQ(p.errorBoxes[0].text, c.said);
        EXPECT_EQ(text(), kept);
        EXPECT_EQ(memo.controller().caret(), caret);
    }
    // A load hands the failure on to the road that loads (which tells the user and stops there).
    {
        BlockLimit limit(100000);
        TData v = TData::str("big");
        EXPECT_THROW(memo.doLoad(v, 4), std::bad_alloc);
    }
    EXPECT_EQ(text(), kept);
    EXPECT_EQ(memo.controller().caret(), caret);

    w->press('Z', kModCtrl);  // with memory again, the undo works
    EXPECT_EQ(text(), file);

    // Any other command that finds no memory changes nothing either: here the first key typed into a long line,
    // which splits it into pieces but finds no room for the typing buffer its character goes to.
    const std::string longLine(200000, 'a');
    loadBytes(longLine + "\r\nb");
    w->press(vk::Home, kModCtrl);
    p.errorBoxes.clear();
    {
        BlockLimit limit(4096);
        w->type("x");
    }
    ASSERT_EQ(p.errorBoxes.size(), 1u);
    EXPECT_EQ(p.errorBoxes[0].text, "Not enough memory to change the text.");
    EXPECT_EQ(text(), longLine + "\r\nb\r\n");
    EXPECT_FALSE(memo.controller().canUndo());
}

}  // namespace
