// The cases of the contract: each road of the schema and each behaviour of a control a backend carries, driven
// through contract::Backend. Included once in each test program that instantiates them for its backends.
#pragma once

#include "contract/contract.h"

namespace vantrel::contract {

namespace {

// The path starts with Pistol.rte/, the text a load puts in the source box. The rewritten form has
// the target folder in that place and ends with one line break more, so saved entries stand apart
// by an empty line.
const char kPistol[] = "FilePath = Pistol.rte/Images/Gun.png\r\n";
const char kRewritten[] = "FilePath = Base.rte/Devices/Pistol.rte/Images/Gun.png\r\n\r\n";

// The typical start: the item loaded, the target folder under Devices.
void loadPistol(Backend& b) {
    // The file has to exist and the answer has to be set before the press, because the press is
    // what opens the dialog. The target box is left alone; a case that needs a target presses
    // Devices or Actors itself.
    b.write("Mods/Pistol.rte/Pistol.ini", kPistol);
    b.answerNextDialog({b.path("Mods/Pistol.rte/Pistol.ini")});
    b.press(kIdLoadButton);
}

}  // namespace

TEST_P(Contract, LoadTakesTheTextTheFolderAndTheNameAndCancelChangesNothing) {
    loadPistol(*b);
    EXPECT_EQ(b->editorText(), kPistol);
    EXPECT_EQ(b->text(kIdSourceFolderEdit), "Pistol.rte/");
    EXPECT_EQ(b->text(kIdTargetFolderEdit), "");
    EXPECT_EQ(b->fileNameVar(), "Pistol.ini");
    // An empty list stands for a cancelled dialog. The three checks that follow repeat the earlier
    // values to show that nothing moved.
    b->answerNextDialog({});
    b->press(kIdLoadButton);
    EXPECT_EQ(b->editorText(), kPistol);
    EXPECT_EQ(b->text(kIdSourceFolderEdit), "Pistol.rte/");
    EXPECT_EQ(b->fileNameVar(), "Pistol.ini");
    b->press(kIdClearButton);
    EXPECT_EQ(b->editorText(), "");
    EXPECT_EQ(b->text(kIdSourceFolderEdit), "Pistol.rte/") << "Cleare clears only the editor";
    EXPECT_EQ(b->lastBox(), "");
}

TEST_P(Contract, TwoFilesAtOnceEndWithTheSecond) {
    CONTRACT_NEEDS(Need::SeveralFiles);
    // Neither file ends in a line break, yet the editor is expected to show one after "second".
    // Text that already ends in one, such as kPistol, comes back without another.
    b->write("Mods/Two.rte/a.ini", "first");
    b->write("Mods/Two.rte/b.ini", "second");
    b->answerNextDialog({b->path("Mods/Two.rte/a.ini"), b->path("Mods/Two.rte/b.ini")});
    b->press(kIdLoadButton);
    EXPECT_EQ(b->editorText(), "second\r\n");
    EXPECT_EQ(b->fileNameVar(), "b.ini");
    EXPECT_EQ(b->text(kIdSourceFolderEdit), "Two.rte/");
}

TEST_P(Contract, TheButtonsComposeTheTargetAndABackslashTypedTurnsIntoASlash) {
    // The source box is still empty here, so the target is the bare folder. The Actors press then
    // replaces that text instead of adding to it.
    b->press(kIdDevicesButton);
    EXPECT_EQ(b->text(kIdTargetFolderEdit), "Base.rte/Devices/");
    b->press(kIdActorsButton);
    EXPECT_EQ(b->text(kIdTargetFolderEdit), "Base.rte/Actors/");
    b->type(kIdSourceFolderEdit, "Mods\\Gun.rte/");
    EXPECT_EQ(b->text(kIdSourceFolderEdit), "Mods\\Gun.rte/") << "the lower box has no change handling";
    b->press(kIdDevicesButton);
    EXPECT_EQ(b->text(kIdTargetFolderEdit), "Base.rte/Devices/Mods/Gun.rte/") << "the press's text is rewritten too";
    // The typed characters must land at the end, so the caret has to be there after the press and
    // stay there when the backslash is rewritten; otherwise y would not follow the new slash.
    b->type(kIdTargetFolderEdit, "x\\y");
    EXPECT_EQ(b->text(kIdTargetFolderEdit), "Base.rte/Devices/Mods/Gun.rte/x/y");
}

TEST_P(Contract, GoSavesTheRewrittenTextAndEveryPressAddsToIt) {
    loadPistol(*b);
    b->press(kIdDevicesButton);
    // The folder is made before the dialog is answered, so that the save has a place to write to.
    b->folder("Base.rte/Devices/Pistol.rte");
    b->answerNextDialog({b->path("Base.rte/Devices/Pistol.rte/Pistol.ini")});
    b->press(kIdGoButton);
    EXPECT_EQ(b->read("Base.rte/Devices/Pistol.rte/Pistol.ini"), kRewritten);
    EXPECT_EQ(b->editorText(), kPistol) << "the editor keeps its text";
    b->answerNextDialog({});
    b->press(kIdGoButton);  // cancelled: the entry stays in the list
    b->answerNextDialog({b->path("Base.rte/Devices/Pistol.rte/Other.ini")});
    b->press(kIdGoButton);
    // Three presses give three copies: the saved first one, the cancelled second one and this one.
    // A cancelled dialog stops the file, not the entry.
    EXPECT_EQ(b->read("Base.rte/Devices/Pistol.rte/Other.ini"), std::string(kRewritten) + kRewritten + kRewritten);
    EXPECT_EQ(b->lastBox(), "");
}

TEST_P(Contract, ASaveOverAFileAsksFirstAndNoSavesNothing) {
    CONTRACT_NEEDS(Need::OverwriteQuestion);
    loadPistol(*b);
    b->press(kIdDevicesButton);
    // This write puts the file in place, without which the save would have nothing to ask about.
    b->write("Base.rte/Devices/Pistol.rte/Pistol.ini", "old");
    b->answerNextDialog({b->path("Base.rte/Devices/Pistol.rte/Pistol.ini")}, false);
    b->press(kIdGoButton);
    EXPECT_EQ(b->read("Base.rte/Devices/Pistol.rte/Pistol.ini"), "old");
    b->answerNextDialog({b->path("Base.rte/Devices/Pistol.rte/Pistol.ini")}, true);
    b->press(kIdGoButton);
    // The refused press has already added its entry, so the accepted one writes two copies. They
    // replace "old" and are not appended to it.
    EXPECT_EQ(b->read("Base.rte/Devices/Pistol.rte/Pistol.ini"), std::string(kRewritten) + kRewritten);
}

TEST_P(Contract, DeviceIniPutsTheIncludeLineOnTheClipboard) {
    // With nothing loaded and no target chosen, both the folder and the name are empty and the
    // prefix stands alone. Later the line is the target box followed by the loaded file's name.
    b->press(kIdIncludeLineButton);
    EXPECT_EQ(b->clipboardText(), "IncludeFile = ");
    loadPistol(*b);
    b->press(kIdDevicesButton);
    b->press(kIdIncludeLineButton);
    EXPECT_EQ(b->clipboardText(), "IncludeFile = Base.rte/Devices/Pistol.rte/Pistol.ini");
}

TEST_P(Contract, DeviceOpensTheModuleIndexOfTheGameFolder) {
    CONTRACT_NEEDS(Need::StartsEditor);
    b->write("Base.rte/Devices.ini", "IncludeFile = x\r\n");
    b->press(kIdOpenIndexButton);
    // Comparing the whole list also proves that one press opens one document.
    EXPECT_EQ(b->openedDocuments(), std::vector<std::string>{b->path("Base.rte/Devices.ini")});
}

TEST_P(Contract, ANameOfNoFileKeepsTheEditorAndSaysWhy) {
    CONTRACT_NEEDS(Need::MissingNameInDialog);
    loadPistol(*b);
    // The folder exists, so the file name is the one thing missing from the chosen path.
    b->folder("Other.rte");
    b->answerNextDialog({b->path("Other.rte/Missing.ini")});
    b->press(kIdLoadButton);
    EXPECT_EQ(b->editorText(), kPistol);
    EXPECT_EQ(b->text(kIdSourceFolderEdit), "Pistol.rte/");
    EXPECT_EQ(b->fileNameVar(), "Pistol.ini");
    EXPECT_EQ(b->lastBox(), "Cannot read \"" + b->path("Other.rte/Missing.ini") + "\": no such file.");
}

TEST_P(Contract, AnUnreadableFileKeepsTheEditorAndSaysWhy) {
    CONTRACT_NEEDS(Need::UnreadableFile);
    loadPistol(*b);
    b->write("Locked.rte/locked.ini", "never read");
    b->makeUnreadable("Locked.rte/locked.ini");
    b->answerNextDialog({b->path("Locked.rte/locked.ini")});
    b->press(kIdLoadButton);
    EXPECT_EQ(b->editorText(), kPistol);
    const std::string told = "Cannot read \"" + b->path("Locked.rte/locked.ini") + "\".";
    // The system's reason differs between backends, so the fixed beginning is compared alone. A
    // shorter box is no problem for substr, which then returns all of it and lets the comparison
    // fail.
    EXPECT_EQ(b->lastBox().substr(0, told.size()), told) << b->lastBox();
    EXPECT_GT(b->lastBox().size(), told.size()) << "the system's reason follows";
    // This differs from a missing name, which leaves the source box at Pistol.rte/. Here the
    // editor keeps its text although the folder box has moved on.
    EXPECT_EQ(b->text(kIdSourceFolderEdit), "Locked.rte/") << "the rest of the road follows the chosen name";
}

TEST_P(Contract, EnterPressesNoButtonAndSpaceDoes) {
    CONTRACT_NEEDS(Need::Keyboard);
    b->focus(kIdDevicesButton);
    // Return goes first, while the target box is still empty, so a press it caused would show.
    // Space on the same button then proves that the focus was right.
    b->key("Return");
    EXPECT_EQ(b->text(kIdTargetFolderEdit), "");
    b->key("Space");
    EXPECT_EQ(b->text(kIdTargetFolderEdit), "Base.rte/Devices/");
    b->focus(kIdSourceFolderEdit);
    b->key("Return");
    b->focus(kIdTargetFolderEdit);
    b->key("Return");
    EXPECT_EQ(b->text(kIdTargetFolderEdit), "Base.rte/Devices/");
    EXPECT_EQ(b->lastBox(), "");
}

TEST_P(Contract, TabWalksTheControlsInCreationOrder) {
    CONTRACT_NEEDS(Need::Focus);
    const int order[] = {kIdSourceFolderEdit,  kIdTargetFolderEdit, kIdLoadButton, kIdClearButton,
                         kIdGoButton,          kIdIncludeLineButton, kIdOpenIndexButton, kIdPushButton,
                         kIdDevicesButton,     kIdActorsButton,     kIdDefinitionMemo};
    b->focus(kIdSourceFolderEdit);
    // The walk starts with the focus on entry 0, so the first Tab must reach entry 1; eleven
    // controls take ten steps.
    for (std::size_t i = 1; i < std::size(order); ++i) {
        b->key("Tab");
        EXPECT_EQ(b->focused(), order[i]) << "step " << i;
    }
    b->focus(kIdSourceFolderEdit);
    b->key("Backtab");
    EXPECT_EQ(b->focused(), kIdDefinitionMemo) << "Shift+Tab wraps to the last";
}

}  // namespace vantrel::contract
