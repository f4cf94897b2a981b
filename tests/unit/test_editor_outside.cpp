// The editor as outside readers and odd files meet it: its whole text through the window, the largest file it
// loads, and undo giving back the loaded bytes, TABs included.
#include <gtest/gtest.h>

#include "editor/hilight_memo.h"
#include "memo_fixture.h"
#include "platform/headless/headless_platform.h"

using namespace vantrel;
using platform::kModCtrl;

namespace {

struct Memo : testing_support::MemoTest {
    void load(const std::string& bytes) { loadBytes(bytes); }
};

TEST_F(Memo, UndoOfEverythingGivesBackTheLoadedTabs) {
    load("\tKey = 1\r\nA\tB\r\n");
    w->press(platform::vk::End);
    w->type("x");
    w->press(platform::vk::Down);
    w->press(platform::vk::Return);
    EXPECT_EQ(text(), "        Key = 1x\r\nA       B\r\n\r\n");
    while (memo.controller().canUndo()) w->press('Z', kModCtrl);
    EXPECT_EQ(text(), "\tKey = 1\r\nA\tB\r\n");
}

// The text an outside reader gets through a buffer of each size, as WM_GETTEXT fills it, from a store that still
// holds the loaded bytes and from one whose lines were edited (and whose first line lost its TAB to the edit).
TEST_F(Memo, OutsideReadersGetTheWholeTextOrItsStartThroughABuffer) {
    struct Case {
        std::size_t capacity;
        const char* want;
    } cases[] = {
        {0, ""}, {1, ""}, {2, "A"}, {5, "A\tb\r"}, {6, "A\tb\r\n"}, {9, "A\tb\r\nc\r\n"}, {100, "A\tb\r\nc\r\n"}};
    load("A\tb\r\nc\r\n");
    EXPECT_EQ(memo.controller().textLength(), 8u);
    for (const Case& c : cases) EXPECT_EQ(w->textThroughBuffer(c.capacity), c.want) << c.capacity;

    w->press(platform::vk::End);
    w->type("!");
    const std::string edited = "A       b!\r\nc\r\n";
    ASSERT_EQ(text(), edited);
    EXPECT_EQ(memo.controller().textLength(), edited.size());
    for (std::size_t capacity = 0; capacity <= edited.size() + 2; ++capacity)
        EXPECT_EQ(w->textThroughBuffer(capacity), edited.substr(0, capacity ? capacity - 1 : 0)) << capacity;

    // A text cut by the rules (a NUL ends its line) is read in its stored form, never as the loaded bytes.
    load(std::string("x\0y\r\nz", 6));
    EXPECT_EQ(memo.controller().textLength(), 6u);
    EXPECT_EQ(w->textThroughBuffer(64), "x\r\nz\r\n");
    memo.controller().clearText();
    EXPECT_EQ(memo.controller().textLength(), 0u);
    EXPECT_EQ(w->textThroughBuffer(64), "");
}

// A file above the largest the editor takes is refused like an unreadable one: the text, the caret and the undo
// history stay, and the message says how large the file is and what the editor takes.
TEST_F(Memo, AFileAboveTheLargestIsRefusedAndTheTextStays) {
    memo.largestFile = 10;
    load("ten bytes!");
    EXPECT_EQ(text(), "ten bytes!\r\n");
    EXPECT_TRUE(p.errorBoxes.empty());
    w->press(platform::vk::End);
    w->type("?");
    p.files["C:\\big.ini"] = "eleven byte";
    TData v = TData::str("C:\\big.ini");
    memo.doLoad(v, 4);
    EXPECT_EQ(text(), "ten bytes!?\r\n");
    EXPECT_EQ(memo.controller().caret(), (editor::Pos{0, 11}));
    ASSERT_EQ(p.errorBoxes.size(), 1u);
    EXPECT_EQ(p.errorBoxes[0].caption, "Vantrel 0.2");
    EXPECT_EQ(p.errorBoxes[0].text,
              "Cannot read \"C:\\big.ini\".\r\n\r\nThe file holds 11 bytes; the editor loads files of up to 10 bytes.");
    w->press('Z', kModCtrl);
    EXPECT_EQ(text(), "ten bytes!\r\n");
}

}  // namespace
