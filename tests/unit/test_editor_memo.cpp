// The editor element's work points: load, clear and the text data point, on the headless backend.
#include <gtest/gtest.h>

#include "editor/hilight_memo.h"
#include "memo_fixture.h"
#include "platform/headless/headless_platform.h"

using namespace vantrel;
using platform::vk::Back;
using platform::vk::Down;
using platform::vk::End;
using platform::kModCtrl;

namespace {

// Drives the editor element through load, clear and key presses, and checks the text, caret, undo
// history, error boxes and events. Each change event leaves two entries in the log, its value and
// the focus count at that moment, so a test can tell whether the focus moved before or after the
// event. Tests that prepare a text first empty the log before the step they examine.
struct MemoFixture : testing_support::MemoTest {
    std::vector<std::string> events;

    void SetUp() override {
        MemoTest::SetUp();
        memo.onChange.connect([this](TData& v, std::uint16_t) {
            events.push_back(v.isNone() ? "none" : "text:" + v.toText());
            events.push_back("focus " + std::to_string(w->focusCount));
        });
        Runtime::setLive(true);
    }
    // The live setting belongs to Runtime as a whole and would otherwise outlast this fixture.
    void TearDown() override { Runtime::setLive(false); }

    void load(const std::string& path) {
        TData v = TData::str(path);
        memo.doLoad(v, 4);
    }
};

TEST_F(MemoFixture, LoadReplacesTheTextAndTakesTheFocusBeforeTheChangeEvent) {
    p.files["C:\\a.ini"] = "A\r\nB";
    load("C:\\a.ini");
    EXPECT_EQ(text(), "A\r\nB\r\n");
    EXPECT_TRUE(w->focused);
    // A count of 1 inside the handler proves that the focus was taken first; the event itself
    // carries no value, not the loaded text.
    EXPECT_EQ(events, (std::vector<std::string>{"none", "focus 1"}));
    EXPECT_EQ(memo.text(0).kind, DataKind::Str);
}

TEST_F(MemoFixture, NothingChangesForAPathThatIsNoFile) {
    p.files["C:\\a.ini"] = "one\r\ntwo\r\nthree";
    load("C:\\a.ini");
    // Moves the caret to the end of "two", {1, 3}, so that a load which wrongly reset it would be
    // noticed.
    w->press(Down);
    w->press(End);
    events.clear();
    p.folders.insert("C:\\dir");
    for (std::string path : {"", "C:\\missing.ini", "C:\\dir"}) {
        load(path);
        EXPECT_EQ(text(), "one\r\ntwo\r\nthree\r\n") << path;
        EXPECT_EQ(memo.controller().caret(), (editor::Pos{1, 3})) << path;
    }
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(p.errorBoxes.empty());
}

TEST_F(MemoFixture, AnUnreadableFileKeepsTextCaretAndUndoAndSaysWhy) {
    w->type("typed");
    p.unreadable["C:\\locked.ini"] = "The process cannot access the file because it is being used by another process.";
    events.clear();
    load("C:\\locked.ini");
    EXPECT_EQ(text(), "typed\r\n");
    EXPECT_EQ(memo.controller().caret(), (editor::Pos{0, 5}));
    ASSERT_EQ(p.errorBoxes.size(), 1u);
    EXPECT_EQ(p.errorBoxes[0].caption, "Vantrel 0.2");
    EXPECT_EQ(p.errorBoxes[0].text,
              "Cannot read \"C:\\locked.ini\".\r\n\r\nThe process cannot access the file because it is being used by "
              "another process.");
    EXPECT_TRUE(events.empty());
    // The typed word disappears in one undo step, which shows that the refused load left the
    // history in place.
    w->press('Z', kModCtrl);
    EXPECT_EQ(text(), "");
}

TEST_F(MemoFixture, UndoAfterLoadDoesNothingAndCaretKeepsItsPlace) {
    // Each lone CR ends a line, so 100 empty lines follow the x line. Ninety Downs reach line
    // index 90, and typing q puts the caret at {90, 1}.
    p.files["C:\\long.ini"] = std::string(50, 'x') + "\r\n" + std::string(100, '\r');
    p.files["C:\\short.ini"] = "ab\r\n\tc";
    load("C:\\long.ini");
    for (int i = 0; i < 90; ++i) w->press(Down);  // caret on the last line, view scrolled down
    w->type("q");
    // Without a scrolled view here, the check of topLine after the second load would prove
    // nothing.
    ASSERT_GT(memo.controller().topLine(), 1u);
    load("C:\\short.ini");
    EXPECT_EQ(memo.controller().caret(), (editor::Pos{90, 1}));  // kept, though beyond the text
    EXPECT_LE(memo.controller().topLine(), 1u);                  // the view does not start below the end
    w->press('Z', kModCtrl);
    EXPECT_EQ(text(), "ab\r\n\tc\r\n");
    EXPECT_FALSE(memo.controller().canUndo());
    // The next key puts the caret back into the text.
    w->press(Back);
    EXPECT_EQ(text(), "ab\r\n       c\r\n");  // the edited line is written back without its TAB
}

TEST_F(MemoFixture, ClearEmptiesTextHistoryAndCaret) {
    w->type("hello");
    w->press(platform::vk::Return);
    w->type("x");
    events.clear();
    TData v;
    memo.doClear(v, 1);
    EXPECT_EQ(text(), "");
    // Clear leaves no line at all, so the text is empty; a single empty line would read as CR LF.
    EXPECT_EQ(memo.controller().store().lineCount(), 0u);
    EXPECT_EQ(memo.controller().caret(), (editor::Pos{0, 0}));
    EXPECT_FALSE(memo.controller().canUndo());
    w->press('Z', kModCtrl);
    EXPECT_EQ(text(), "");
    EXPECT_EQ(events, (std::vector<std::string>{"text:", "focus 0"}));  // the change event comes before the focus
    EXPECT_TRUE(w->focused);
}

}  // namespace
