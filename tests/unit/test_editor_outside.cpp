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

// An LF file with TABs as users keep them: every editor line is one of its lines.
std::string lfFile() {
    std::string t;
    for (int i = 1; i <= 60; ++i) t += "\tKey" + std::to_string(i) + "\t= " + std::to_string(i) + "\n";
    return t;
}

// A character typed into line 40 rewrites that line alone: its TABs become blanks counted from the line's own
// start; every other byte, each lone LF included, stays.
TEST_F(Memo, AnEditInAnLfFileChangesOnlyItsLine) {
    const std::string file = lfFile();
    load(file);
    ASSERT_EQ(text(), file + "\r\n");  // what the whole-text rule gives: one CR LF at the end
    ASSERT_EQ(memo.controller().store().lineCount(), 61u);
    for (int i = 0; i < 39; ++i) w->press(platform::vk::Down);
    w->press(platform::vk::End);
    w->type("0");
    std::string want = file;
    const std::string line40 = "\tKey40\t= 40\n";
    want.replace(want.find(line40), line40.size(), "        Key40   = 400\n");
    EXPECT_EQ(text(), want + "\r\n");
    while (memo.controller().canUndo()) w->press('Z', kModCtrl);
    EXPECT_EQ(text(), file + "\r\n");
}

// Breaks the user adds are of the text's kind; joining two lines removes the break between them and undo gives
// back one of the same kind.
TEST_F(Memo, BreaksAddedAndJoinedKeepTheirKind) {
    struct Case {
        const char* loaded;
        const char* afterEnter;  // Enter at the end of the first line, then "x"
    } cases[] = {
        {"a\nb\n", "a\nx\nb\n\r\n"},
        {"a\r\nb\r\n", "a\r\nx\r\nb\r\n"},
        {"a\r\nb\nc", "a\nx\r\nb\nc\r\n"},  // a mixed text has an LF line: LF
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.loaded);
        load(c.loaded);
        const std::string loaded = text();
        w->press(platform::vk::End);
        w->press(platform::vk::Return);
        w->type("x");
        EXPECT_EQ(text(), c.afterEnter);
        w->press(platform::vk::Delete);  // joins "x" and "b"
        w->press(platform::vk::Home);
        w->press(platform::vk::Back);    // joins "a" and "xb"
        EXPECT_EQ(text().substr(0, 3), "axb");
        while (memo.controller().canUndo()) w->press('Z', kModCtrl);
        EXPECT_EQ(text(), loaded);
    }
    // A paste of several lines into an LF text adds LFs, whatever breaks the clipboard held.
    load("a\nb");
    w->press(platform::vk::Home, kModCtrl);
    p.clipboardText = "1\r\n2\r3\n";
    w->press('V', kModCtrl);
    EXPECT_EQ(text(), "1\n2\n3\na\nb\r\n");
}

// Outside tools see the editor's lines as an edit control's: their count, where each starts in the whole text,
// their length and their stored bytes.
TEST_F(Memo, OutsideReadersSeeTheEditorLines) {
    auto& c = memo.controller();
    EXPECT_EQ(c.lineCount(), 1u);  // an empty editor, as an empty edit control, has one line
    load("A\tb\nccc\r\n\nd");
    EXPECT_EQ(c.lineCount(), 4u);
    const std::size_t starts[] = {0, 4, 9, 10};
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(c.lineIndex(i), starts[i]) << i;
    EXPECT_EQ(c.lineIndex(4), SIZE_MAX);
    EXPECT_EQ(c.lineOfChar(5), 1u);
    EXPECT_EQ(c.lineOfChar(9), 2u);
    EXPECT_EQ(c.lineOfChar(999), 3u);
    EXPECT_EQ(c.lineLength(0), 3u);
    EXPECT_EQ(c.lineLength(2), 0u);
    char buf[8] = {};
    EXPECT_EQ(c.copyLine(0, buf, sizeof buf), 3u);
    EXPECT_EQ(std::string(buf, 3), "A\tb");
    EXPECT_EQ(c.copyLine(1, buf, 2), 2u);
    EXPECT_EQ(std::string(buf, 2), "cc");
    EXPECT_EQ(c.copyLine(7, buf, sizeof buf), 0u);
    w->press(platform::vk::Down);
    EXPECT_EQ(c.lineIndex(SIZE_MAX), 4u);  // the caret's line
}

}  // namespace
