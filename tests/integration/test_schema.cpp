// The whole schema on the headless backend: its build and teardown order, and each road of
// the workflow from a button press to the boxes, "namen", the saved bytes, the clipboard
// and the started program.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/headless/headless_platform.h"
#include "shell/schema.h"

using namespace vantrel;
using platform::DialogBuffer;
using platform::headless::HeadlessPlatform;

namespace {

const std::vector<std::string> kCreationOrder = {
    "MainForm",       "DefinitionMemo", "SourceFolderEdit", "TargetFolderEdit", "LoadButton",    "ClearButton",
    "GoButton",       "IncludeLineButton", "OpenIndexButton", "PushButton",     "OpenDialog",    "DevicesButton",
    "ActorsButton",   "SlashReplace",   "LoadHub",          "PathSplitter",     "FolderFormat",  "ActorsFormat",
    "DevicesFormat",  "FolderReplace",  "DefinitionList",   "SaveHub",          "SaveDialog",    "FileNamePart",
    "GoHub",          "FileNameVar",    "IncludeFormat",    "ClipboardPort",    "IncludePathFormat", "IndexLauncher",
    "IncludeHub"};

// The dialog's answer: the bytes the user's choice puts into the buffer.
bool answerWith(DialogBuffer& r, const std::string& bytes) {
    std::memset(r.file.data(), 0, r.file.size());
    std::memcpy(r.file.data(), bytes.data(), std::min(bytes.size(), r.file.size()));
    return true;
}

class SchemaTest : public ::testing::Test {
protected:
    SchemaTest() {
        GlobalVarTable::resetForTests();
        schema = std::make_unique<TClassMainForm_160FAB8>(host);
        schema->MainForm->start();
    }
    ~SchemaTest() override {
        host.mainWindow->requestClose();
        schema.reset();
        Runtime::setLive(false);
    }

    platform::headless::HeadlessEditBox& box(int id) { return *host.editById(id); }
    std::string source() { return box(kIdSourceFolderEdit).text(); }
    std::string target() { return box(kIdTargetFolderEdit).text(); }
    TData namen() { return schema->FileNameVar->value(0); }
    void press(const char* caption) { host.buttonByText(caption)->click(); }
    std::string editorText() { return schema->DefinitionMemo->text(0).toText(); }

    // The next open dialog picks these bytes; the next save dialog saves to this path.
    void willOpen(std::string bytes) {
        host.answerDialog = [bytes](DialogBuffer& r) { return !r.save && answerWith(r, bytes + '\0' + '\0'); };
    }
    void willSaveTo(std::string path) {
        host.answerDialog = [path](DialogBuffer& r) { return r.save && answerWith(r, path + '\0'); };
    }

    HeadlessPlatform host;
    std::unique_ptr<TClassMainForm_160FAB8> schema;
};

TEST(SchemaLifecycle, BuildsInOrderFreesInReverseAndFiresNothingWhileInert) {
    GlobalVarTable::resetForTests();
    std::vector<std::string> created, freed;
    Element::observer() = [&](const std::string& name, bool isCreated) {
        (isCreated ? created : freed).push_back(name);
    };
    HeadlessPlatform host;
    const auto before = Runtime::delivered();
    auto schema = std::make_unique<TClassMainForm_160FAB8>(host);
    EXPECT_EQ(TClassMainForm_160FAB8::instance(), schema.get());
    EXPECT_EQ(created, kCreationOrder);
    EXPECT_FALSE(Runtime::live());
    EXPECT_EQ(Runtime::delivered(), before) << "a link fired while the schema was built";
    EXPECT_TRUE(host.mainWindow->tabNavigation);
    EXPECT_FALSE(host.mainWindow->visible);

    schema->MainForm->start();
    EXPECT_TRUE(Runtime::live());
    EXPECT_TRUE(host.mainWindow->visible);

    EXPECT_TRUE(host.mainWindow->requestClose());
    EXPECT_FALSE(Runtime::live());
    const auto atClose = Runtime::delivered();
    host.buttonByText("Devices")->click();  // nothing reaches anybody after the close request
    host.editById(kIdTargetFolderEdit)->type("x\\");
    EXPECT_EQ(host.editById(kIdTargetFolderEdit)->text(), "x\\");
    schema.reset();
    EXPECT_EQ(Runtime::delivered(), atClose);
    EXPECT_EQ(freed, std::vector<std::string>(kCreationOrder.rbegin(), kCreationOrder.rend()));
    Element::observer() = nullptr;
}

TEST_F(SchemaTest, ControlsAtTheirPlacesWithTheEditorDocked) {
    EXPECT_EQ(host.mainWindow->settings.control.text, "Vantrel 0.2");
    EXPECT_EQ(host.mainWindow->settings.control.rect, (platform::Rect{0, 0, 496, 603}));
    EXPECT_EQ(host.mainWindow->settings.iconResource, "ASMA");
    ASSERT_EQ(host.buttons.size(), 8u);
    const char* captions[] = {"Load", "Cleare", "GO!", "Device.ini", "*Device*", "Push", "Devices", "Actors"};
    for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(host.buttons[i]->settings.text, captions[i]);
    EXPECT_TRUE(host.buttonByText("Device.ini")->settings.font.bold);
    EXPECT_EQ(host.buttonByText("Device.ini")->settings.font.color, platform::rgb(0, 255, 0));
    EXPECT_EQ(box(kIdSourceFolderEdit).settings.rect, (platform::Rect{5, 90, 435, 20}));
    EXPECT_TRUE(box(kIdSourceFolderEdit).settings.sunken);
    ASSERT_NE(host.editorWindow, nullptr);
    EXPECT_EQ(host.editorWindow->settings.rect, (platform::Rect{0, 114, 488, 455}));
    EXPECT_EQ(host.editorWindow->settings.font.face, "Courier New");
    // Each colour and font by its role, with the value the Win32 window draws it in.
    using platform::ColorRole;
    using platform::FontRole;
    EXPECT_EQ(host.mainWindow->settings.control.colorRole, ColorRole::WindowFace);
    EXPECT_EQ(host.mainWindow->settings.control.color, platform::kColorBtnFace);
    for (const auto* b : host.buttons) {
        EXPECT_EQ(b->settings.colorRole, ColorRole::WindowFace) << b->settings.text;
        EXPECT_EQ(b->settings.color, platform::kColorBtnFace) << b->settings.text;
        EXPECT_EQ(b->settings.fontRole, FontRole::ButtonFace) << b->settings.text;
        EXPECT_EQ(b->settings.font.face, "MS Sans Serif") << b->settings.text;
    }
    EXPECT_EQ(box(kIdTargetFolderEdit).settings.colorRole, ColorRole::BoxBackground);
    EXPECT_EQ(box(kIdTargetFolderEdit).settings.color, platform::kColorWindow);
    EXPECT_EQ(host.editorWindow->settings.colorRole, ColorRole::EditorBackground);
    EXPECT_EQ(host.editorWindow->settings.color, platform::kColorWindow);
    EXPECT_EQ(host.editorWindow->settings.fontRole, FontRole::EditorFixed);
    EXPECT_EQ(host.editorWindow->settings.drawnColors,
              (std::vector<platform::RoleColor>{{ColorRole::EditorText, 0}, {ColorRole::RuleWord, platform::rgb(0, 0, 255)}}));
    EXPECT_EQ(source(), "");
    EXPECT_EQ(target(), "");
    EXPECT_EQ(namen().kind, DataKind::Str) << "namen starts as the empty string, not none";
    press("Push");  // does nothing
    EXPECT_TRUE(host.dialogRequests.empty());
    EXPECT_TRUE(host.started.empty());
    EXPECT_TRUE(host.clipboardCalls.empty());
}

TEST_F(SchemaTest, TypicalUseEndToEnd) {
    host.files["C:\\Game\\Mods\\Pistol.rte\\Pistol.ini"] = "FilePath = Pistol.rte/Images/Gun.png\r\n";
    willOpen("C:\\Game\\Mods\\Pistol.rte\\Pistol.ini");
    press("Load");
    EXPECT_EQ(editorText(), "FilePath = Pistol.rte/Images/Gun.png\r\n");
    EXPECT_EQ(source(), "Pistol.rte/");
    EXPECT_EQ(namen().toText(), "Pistol.ini");
    EXPECT_EQ(target(), "");

    press("Devices");
    EXPECT_EQ(target(), "Base.rte/Devices/Pistol.rte/");

    willSaveTo("C:\\Game\\Base.rte\\Devices\\Pistol.rte\\Pistol.ini");
    press("GO!");
    EXPECT_EQ(host.files["C:\\Game\\Base.rte\\Devices\\Pistol.rte\\Pistol.ini"],
              "FilePath = Base.rte/Devices/Pistol.rte/Images/Gun.png\r\n\r\n");
    EXPECT_EQ(editorText(), "FilePath = Pistol.rte/Images/Gun.png\r\n") << "the editor keeps its text";

    press("Device.ini");
    EXPECT_EQ(host.clipboardText, "IncludeFile = Base.rte/Devices/Pistol.rte/Pistol.ini");
    EXPECT_EQ(host.clipboardOwner, schema->MainForm->window().nativeHandle()) << "the main window owns the clipboard";
    EXPECT_EQ(host.clipboardText.size(), 52u);

    press("*Device*");
    ASSERT_EQ(host.started.size(), 1u);
    EXPECT_EQ(host.started[0].commandLine, "notepad.exe .\\Base.rte\\Devices.ini");
    EXPECT_EQ(host.started[0].programName, "notepad.exe");
    EXPECT_EQ(host.started[0].show, 1);
    EXPECT_EQ(host.started[0].workingFolder, host.startFolderPath);
}

TEST_F(SchemaTest, LoadRoad) {
    host.files["C:\\Pistol.ini"] = "A\r\nB";
    willOpen("C:\\Pistol.ini");
    press("Load");
    EXPECT_EQ(source(), "C:/");
    EXPECT_EQ(namen().toText(), "Pistol.ini");
    EXPECT_EQ(editorText(), "A\r\nB\r\n");
    ASSERT_EQ(host.dialogRequests.size(), 1u);
    EXPECT_EQ(std::string(host.dialogRequests[0].file.data()), "nul");
    EXPECT_EQ(host.dialogRequests[0].title, "Open Dialog");

    // Two files at once: the road runs for each, ending with the second.
    host.files["C:\\Mods\\Two.rte\\a.ini"] = "first";
    host.files["C:\\Mods\\Two.rte\\b.ini"] = "second";
    willOpen(std::string("C:\\Mods\\Two.rte") + '\0' + "a.ini" + '\0' + "b.ini");
    press("Load");
    EXPECT_EQ(editorText(), "second\r\n");
    EXPECT_EQ(namen().toText(), "b.ini");
    EXPECT_EQ(source(), "Two.rte/");

    // A typed name of no file (nothing there, or a folder) ends the road: the editor, both boxes and
    // namen stay, and the usual box says why. A device name (the preset "nul") goes on and loads nothing.
    host.files["C:\\Other.rte\\Present.ini"] = "other";
    host.folders.insert("C:\\Other.rte\\Folder.ini");
    host.disk.missingFolders.insert("C:\\Gone.rte");
    for (const std::string typed : {"C:\\Other.rte\\Missing.ini", "C:\\Gone.rte\\a.ini", "C:\\Other.rte\\Folder.ini"}) {
        host.errorBoxes.clear();
        willOpen(typed);
        press("Load");
        EXPECT_EQ(editorText(), "second\r\n") << typed;
        EXPECT_EQ(source(), "Two.rte/") << typed;
        EXPECT_EQ(namen().toText(), "b.ini") << typed;
        ASSERT_EQ(host.errorBoxes.size(), 1u) << typed;
        EXPECT_EQ(host.errorBoxes[0].caption, "Vantrel 0.2");
        EXPECT_EQ(host.errorBoxes[0].text, "Cannot read \"" + typed + "\": no such file.");
        EXPECT_EQ(host.failures.back(), (platform::Failure{"read", typed, "no such file"})) << "told as a value too";
    }
    host.errorBoxes.clear();
    willOpen(std::string("C:\\Other.rte") + '\0' + "Missing.ini" + '\0' + "Present.ini");
    press("Load");
    EXPECT_EQ(editorText(), "other\r\n") << "the name of a file among them loads";
    EXPECT_EQ(namen().toText(), "Present.ini");
    EXPECT_EQ(host.errorBoxes.size(), 1u);
    host.errorBoxes.clear();
    willOpen("C:\\Other.rte\\nul");
    press("Load");
    EXPECT_EQ(editorText(), "other\r\n");
    EXPECT_EQ(source(), "Other.rte/");
    EXPECT_EQ(namen().toText(), "nul");
    EXPECT_TRUE(host.errorBoxes.empty());

    // Cancel changes nothing, and every opening shows the preset "nul".
    host.answerDialog = nullptr;
    press("Load");
    EXPECT_EQ(source(), "Other.rte/");
    EXPECT_EQ(namen().toText(), "nul");
    EXPECT_EQ(editorText(), "other\r\n");
    for (const auto& r : host.dialogRequests) EXPECT_EQ(std::string(r.file.data()), "nul");

    press("Cleare");
    EXPECT_EQ(editorText(), "");
    EXPECT_EQ(source(), "Other.rte/") << "Cleare clears only the editor";
}

TEST_F(SchemaTest, TargetFolderRoad) {
    press("Devices");
    EXPECT_EQ(target(), "Base.rte/Devices/");
    press("Actors");
    press("Actors");
    EXPECT_EQ(target(), "Base.rte/Actors/");

    box(kIdSourceFolderEdit).type("Mods\\Pistol.rte/%1%%");
    EXPECT_EQ(source(), "Mods\\Pistol.rte/%1%%") << "the lower box has no change handling";
    press("Devices");
    EXPECT_EQ(target(), "Base.rte/Devices/Mods/Pistol.rte/%1%%");

    // A backslash typed into the upper box turns into "/" at once, the caret after it.
    box(kIdTargetFolderEdit).setCaretIndex(8);
    box(kIdTargetFolderEdit).type("\\");
    EXPECT_EQ(target(), "Base.rte//Devices/Mods/Pistol.rte/%1%%");
    EXPECT_EQ(box(kIdTargetFolderEdit).caretIndex(), 9);
    box(kIdTargetFolderEdit).setText("a\\b\\c");  // a paste
    EXPECT_EQ(target(), "a/b/c");
}

TEST_F(SchemaTest, RewriteAndSaveRoad) {
    host.files["C:\\m\\Item.rte\\x.ini"] = "A\r\nB\r\n";
    willOpen("C:\\m\\Item.rte\\x.ini");
    press("Load");
    box(kIdSourceFolderEdit).setText("");  // an empty search text leaves the text unchanged

    willSaveTo("C:\\out\\first.ini");
    press("GO!");
    EXPECT_EQ(host.files["C:\\out\\first.ini"], "A\r\nB\r\n\r\n");
    ASSERT_EQ(host.dialogRequests.size(), 2u);
    EXPECT_TRUE(host.dialogRequests[1].save);
    EXPECT_EQ(host.dialogRequests[1].title, "Save Dialog");
    EXPECT_EQ(host.dialogRequests[1].file.size(), 262u);

    // Cancelled: nothing written, but the entry stays and every later save writes it.
    host.answerDialog = nullptr;
    box(kIdSourceFolderEdit).setText("B");
    box(kIdTargetFolderEdit).setText("C");
    press("GO!");
    willSaveTo("C:\\out\\second.ini");
    press("GO!");
    EXPECT_EQ(host.files["C:\\out\\second.ini"], "A\r\nB\r\n\r\nA\r\nC\r\n\r\nA\r\nC\r\n\r\n");

    // A file that cannot be written keeps its old bytes and the user is told.
    host.files["C:\\out\\locked.ini"] = "old";
    host.unwritable["C:\\out\\locked.ini"] = "The process cannot access the file because it is being used by another process.";
    willSaveTo("C:\\out\\locked.ini");
    press("GO!");
    EXPECT_EQ(host.files["C:\\out\\locked.ini"], "old");
    ASSERT_EQ(host.errorBoxes.size(), 1u);
    EXPECT_NE(host.errorBoxes[0].text.find("C:\\out\\locked.ini"), std::string::npos);
    EXPECT_NE(host.errorBoxes[0].text.find("being used by another process"), std::string::npos);
    ASSERT_EQ(host.failures.size(), 1u);
    EXPECT_EQ(host.failures[0], (platform::Failure{"save", "C:\\out\\locked.ini",
                                                   host.unwritable["C:\\out\\locked.ini"]}));
}

// The rewrite reads the editor's text where it stands: untouched runs of loaded lines and edited lines
// apart, with a lone LF and a final line without a break as loaded; each press sees the text as it is then.
TEST_F(SchemaTest, EditedTextIsRewrittenAsItReadsNow) {
    host.files["C:\\m\\P.rte\\x.ini"] = "a P.rte/1\r\nb P.rte/2\nc\r\nd P.rte/3\r\ne P.rte/4";
    willOpen("C:\\m\\P.rte\\x.ini");
    press("Load");
    press("Devices");
    editor::EditorController& c = schema->DefinitionMemo->controller();
    // Untouched, the text is read where the store keeps it: every piece is a slice of the loaded bytes or a
    // bare line break (one the last line lacks).
    std::vector<std::string_view> pieces;
    auto piecesNow = [&] {
        pieces.clear();
        schema->DefinitionMemo->text(0).forEachChunk([&](std::string_view p) {
            pieces.push_back(p);
            return true;
        });
    };
    piecesNow();
    const std::string_view loaded(c.store().line(0).data(), host.files["C:\\m\\P.rte\\x.ini"].size());
    for (std::string_view p : pieces)
        EXPECT_TRUE((p.data() >= loaded.data() && p.data() + p.size() <= loaded.data() + loaded.size()) ||
                    p.find_first_not_of("\r\n") == std::string_view::npos)
            << p;
    EXPECT_LE(pieces.size(), 3u);
    c.select({1, 0}, {1, 0});
    c.charTyped('Z');
    piecesNow();
    EXPECT_GT(pieces.size(), 1u);

    willSaveTo("C:\\out\\first.ini");
    press("GO!");
    const std::string first = "a Base.rte/Devices/P.rte/1\r\nZb Base.rte/Devices/P.rte/2\nc\r\n"
                              "d Base.rte/Devices/P.rte/3\r\ne Base.rte/Devices/P.rte/4\r\n";
    EXPECT_EQ(host.files["C:\\out\\first.ini"], first + "\r\n");
    EXPECT_EQ(editorText(), "a P.rte/1\r\nZb P.rte/2\nc\r\nd P.rte/3\r\ne P.rte/4\r\n");

    c.select({0, 0}, {0, 0});
    c.charTyped('Y');
    willSaveTo("C:\\out\\second.ini");
    press("GO!");
    EXPECT_EQ(host.files["C:\\out\\second.ini"], first + "\r\nY" + first + "\r\n");
    EXPECT_TRUE(host.errorBoxes.empty());
}

// A result refers to the unchanged runs of the loaded bytes instead of copying them; those bytes live on
// in the list after the editor has been edited, cleared and loaded with another file (the sanitizers
// would see a result that outlived them).
TEST_F(SchemaTest, AResultOutlivesTheTextItWasRewrittenFrom) {
    const std::string a = "\tFilePath = P.rte/Images/Gun.png\n\tSound = P.rte/Sounds/Shot.wav\r\n";
    const std::string b = "\tFilePath = P.rte/Images/Other.png\r\n";
    host.files["C:\\m\\P.rte\\a.ini"] = a;
    host.files["C:\\m\\P.rte\\b.ini"] = b;
    willOpen("C:\\m\\P.rte\\a.ini");
    press("Load");
    press("Devices");
    host.answerDialog = nullptr;
    press("GO!");  // cancelled: the entry stays in the list
    editor::EditorController& c = schema->DefinitionMemo->controller();
    c.select({0, 0}, {0, 0});
    c.charTyped('Z');
    press("Cleare");
    willOpen("C:\\m\\P.rte\\b.ini");
    press("Load");
    willSaveTo("C:\\out\\both.ini");
    press("GO!");
    EXPECT_EQ(host.files["C:\\out\\both.ini"],
              "\tFilePath = Base.rte/Devices/P.rte/Images/Gun.png\n\tSound = Base.rte/Devices/P.rte/Sounds/Shot.wav\r\n"
              "\r\n\tFilePath = Base.rte/Devices/P.rte/Images/Other.png\r\n\r\n");
}

TEST_F(SchemaTest, EmptyEditorSavesOneLineBreak) {
    willSaveTo("C:\\out\\empty.ini");
    press("GO!");
    EXPECT_EQ(host.files["C:\\out\\empty.ini"], "\r\n");
}

TEST_F(SchemaTest, IncludeLineRoad) {
    press("Device.ini");
    EXPECT_EQ(host.clipboardText, "IncludeFile = ");
    EXPECT_EQ((std::vector<std::string>{"open", "empty", "set", "close"}), host.clipboardCalls);

    box(kIdTargetFolderEdit).setText("a%2b/");
    host.files["C:\\x\\Pistol.ini"] = "";
    willOpen("C:\\x\\Pistol.ini");
    press("Load");
    press("Device.ini");
    EXPECT_EQ(host.clipboardText, "IncludeFile = aPistol.inib/Pistol.ini");

    // Another program holds the clipboard: the press changes nothing.
    host.clipboardBusy = true;
    host.clipboardCalls.clear();
    box(kIdTargetFolderEdit).setText("other/");
    press("Device.ini");
    EXPECT_EQ(host.clipboardText, "IncludeFile = aPistol.inib/Pistol.ini");
    EXPECT_EQ(host.clipboardCalls, std::vector<std::string>{"open"});
}

}  // namespace

namespace {

TEST_F(SchemaTest, UnreadableFileKeepsTheEditorAndSaysWhy) {
    host.files["C:\\m\\A.rte\\a.ini"] = "kept";
    willOpen("C:\\m\\A.rte\\a.ini");
    press("Load");
    host.files["C:\\m\\B.rte\\locked.ini"] = "never read";
    host.unreadable["C:\\m\\B.rte\\locked.ini"] = "Access denied.";
    willOpen("C:\\m\\B.rte\\locked.ini");
    press("Load");
    EXPECT_EQ(editorText(), "kept\r\n");
    ASSERT_EQ(host.errorBoxes.size(), 1u);
    EXPECT_EQ(host.errorBoxes[0].caption, "Vantrel 0.2");
    EXPECT_EQ(host.errorBoxes[0].text, "Cannot read \"C:\\m\\B.rte\\locked.ini\".\r\n\r\nAccess denied.");
    // The rest of the road still follows the chosen name.
    EXPECT_EQ(source(), "B.rte/");
    EXPECT_EQ(namen().toText(), "locked.ini");
}

}  // namespace

namespace {

// The same roads with POSIX paths, as the native Linux window's dialogs return them: "\" and ":" are characters of
// a name there, the folder is cut at "/", and the index is asked for as ./Base.rte/Devices.ini.
TEST(SchemaOnPosixPaths, LoadFolderNameAndIndexFollowThePlatformsPaths) {
    GlobalVarTable::resetForTests();
    HeadlessPlatform host;
    host.pathStyle = platform::kPosixPaths;
    auto schema = std::make_unique<TClassMainForm_160FAB8>(host);
    schema->MainForm->start();
    host.files["/home/me/Game/Mods/Gun\\Pack.rte/Pis:tol.ini"] = "A = Gun\\Pack.rte/x\r\n";
    host.answerDialog = [](DialogBuffer& r) {
        return answerWith(r, std::string("/home/me/Game/Mods/Gun\\Pack.rte/Pis:tol.ini") + '\0' + '\0');
    };
    host.buttonByText("Load")->click();
    EXPECT_EQ(schema->DefinitionMemo->text(0).toText(), "A = Gun\\Pack.rte/x\r\n");
    EXPECT_EQ(host.editById(kIdSourceFolderEdit)->text(), "Gun\\Pack.rte/");
    EXPECT_EQ(schema->FileNameVar->value(0).toText(), "Pis:tol.ini");

    // Two names picked in one folder: each is joined to it with "/".
    host.files["/m/g/A.ini"] = "a\r\n";
    host.files["/m/g/B.ini"] = "b\r\n";
    host.answerDialog = [](DialogBuffer& r) {
        return answerWith(r, std::string("/m/g") + '\0' + "A.ini" + '\0' + "B.ini" + '\0' + '\0');
    };
    host.buttonByText("Load")->click();
    EXPECT_EQ(schema->DefinitionMemo->text(0).toText(), "b\r\n");
    EXPECT_EQ(host.editById(kIdSourceFolderEdit)->text(), "g/");
    EXPECT_EQ(host.errorBoxes.size(), 0u);

    host.buttonByText("*Device*")->click();
    EXPECT_EQ(host.launcher.documents, std::vector<std::string>{"./Base.rte/Devices.ini"});
    host.mainWindow->requestClose();
    schema.reset();
    Runtime::setLive(false);
}

}  // namespace
