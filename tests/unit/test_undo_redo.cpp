// The editor's undo history: a new edit after an undo clears what could be redone, whatever the edit.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "memo_fixture.h"

using namespace vantrel;
using namespace platform::vk;
using platform::kModCtrl;

namespace {

struct UndoRedo : testing_support::MemoTest {
    void press(int key, unsigned mods = 0) { w->press(key, mods); }
};

// Typed, undone, then another edit: redo (Ctrl+Y, Ctrl+Shift+Z) changes nothing more, and undo takes back the new
// edit, then the earlier ones.
TEST_F(UndoRedo, AnEditAfterUndoClearsRedo) {
    const std::function<void(UndoRedo&)> edits[] = {
        [](UndoRedo& t) { t.w->type("X"); },  // where the undone characters were typed
        [](UndoRedo& t) {
            t.press(Home, kModCtrl);
            t.w->type("X");
        },
        [](UndoRedo& t) { t.press(Return); },
        [](UndoRedo& t) { t.press(Back); },
        [](UndoRedo& t) {
            t.p.clipboardText = "// grip";
            t.press('V', kModCtrl);
        },
    };
    const char* why[] = {"typed where the undone ones were", "typed elsewhere", "a line break", "a character deleted",
                         "a paste"};
    for (std::size_t i = 0; i < std::size(edits); ++i) {
        loadBytes("AddDevice = HDFirearm\n\tPresetName = Pistol");
        const std::string loaded = text();
        press(End, kModCtrl);
        w->type(" MK2");
        press(Return);
        w->type("Mass = 3");
        const std::string typed = text();
        while (memo.controller().canUndo()) press('Z', kModCtrl);
        ASSERT_EQ(text(), loaded) << why[i];
        ASSERT_TRUE(memo.controller().canRedo()) << why[i];
        edits[i](*this);
        const std::string after = text();
        EXPECT_NE(after, loaded) << why[i];
        EXPECT_FALSE(memo.controller().canRedo()) << why[i];
        press('Y', kModCtrl);
        press('Z', kModCtrl | platform::kModShift);
        EXPECT_EQ(text(), after) << why[i] << ": nothing to redo";
        EXPECT_EQ(memo.controller().invariantFault(), "") << why[i];
        press('Z', kModCtrl);
        EXPECT_EQ(text(), loaded) << why[i] << ": the new edit undone";
        EXPECT_FALSE(memo.controller().canUndo()) << why[i] << ": and nothing before it";
        EXPECT_NE(text(), typed) << why[i];
    }
}

// Only the last step undone, then a character typed where the typing before it ended: it joins that typing, and
// the undone step cannot come back over it.
TEST_F(UndoRedo, TypingThatJoinsTheStepBeforeClearsRedoToo) {
    loadBytes("AddDevice = HDFirearm\n\tPresetName = Pistol");
    const std::string loaded = text();
    press(End, kModCtrl);
    w->type(" MK2");
    const std::string typed = text();
    press(Return);
    press('Z', kModCtrl);
    ASSERT_EQ(text(), typed);
    ASSERT_TRUE(memo.controller().canRedo());
    w->type("I");
    const std::string after = text();
    EXPECT_FALSE(memo.controller().canRedo());
    press('Y', kModCtrl);
    EXPECT_EQ(text(), after) << "nothing to redo";
    EXPECT_EQ(memo.controller().invariantFault(), "");
    press('Z', kModCtrl);
    EXPECT_EQ(text(), loaded) << "the typing undone at once";
}

}  // namespace
