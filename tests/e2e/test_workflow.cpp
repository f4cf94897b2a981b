// End-to-end tests of the conversion workflow on the real exe: "Load" through the real open
// dialog, "Devices" and "Actors", the slash rule typed into the upper box, "GO!" through the
// real save dialog and the bytes it writes, and "Device.ini" on the real clipboard.
#include <gtest/gtest.h>

#include <memory>

#include "driver.h"
#include "driver_dialogs.h"
#include "memo_view.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

constexpr int kSourceEdit = 102, kTargetEdit = 103, kLoad = 104, kDeviceIni = 107, kDevices = 110, kActors = 111;

class Workflow : public ::testing::Test {
protected:
    void SetUp() override {
        item = work.path() / "Mods" / "Pistol.rte";
        fs::create_directories(item);
        fs::create_directories(work.path() / "Base.rte");
        app = std::make_unique<Program>(vantrelExe(), commandLine(vantrelExe(), ""), work.str());
        main = app->waitMainWindow();
    }
    void TearDown() override {
        if (!app->running()) return;
        PostMessageA(main, WM_CLOSE, 0, 0);
        EXPECT_EQ(app->waitExit(), std::optional<DWORD>(0));
    }

    void restartIn(const std::string& folder) {
        PostMessageA(main, WM_CLOSE, 0, 0);
        ASSERT_EQ(app->waitExit(), std::optional<DWORD>(0));
        app = std::make_unique<Program>(vantrelExe(), commandLine(vantrelExe(), ""), folder);
        main = app->waitMainWindow();
    }
    HWND ctl(int id) const { return child(main, id); }
    std::string source() const { return windowText(ctl(kSourceEdit)); }
    std::string target() const { return windowText(ctl(kTargetEdit)); }
    // A press whose handling opens no dialog, sent so that it has been handled when this returns.
    void pressNow(int id) const {
        DWORD_PTR ignored = 0;
        ASSERT_TRUE(SendMessageTimeoutA(ctl(id), BM_CLICK, 0, 0, SMTO_ABORTIFHUNG, 5000, &ignored));
    }
    void setBox(int id, const std::string& text) const {
        DWORD_PTR ignored = 0;
        SendMessageTimeoutA(ctl(id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), SMTO_ABORTIFHUNG, 5000,
                            &ignored);
    }
    // "namen", as the include line shows it with an empty upper box.
    std::string namen() {
        const std::string keep = target();
        setBox(kTargetEdit, "");
        pressNow(kDeviceIni);
        setBox(kTargetEdit, keep);
        const std::string line = clipboardText().value_or("<no text>");
        return line.rfind("IncludeFile = ", 0) == 0 ? line.substr(14) : "<" + line + ">";
    }
    std::string file(const char* name, const std::string& bytes) {
        const std::string path = (item / name).string();
        writeBytes(path, bytes);
        return path;
    }
    // The save dialog asks for an existing file, so saves go over one made for the purpose.
    std::string saveTarget(const char* name, const std::string& old = "old") {
        const std::string path = (work.path() / "Base.rte" / name).string();
        writeBytes(path, old);
        return path;
    }

    TempDir work{"workflow"};
    fs::path item;
    std::unique_ptr<Program> app;
    HWND main = nullptr;
};

TEST_F(Workflow, LoadOneFileFillsTheLowerBoxAndNamen) {
    const std::string path = file("Pistol.ini", "FilePath = Pistol.rte/Images/Gun.png\r\n");
    click(ctl(kLoad));
    HWND dialog = app->waitDialog(kOpenTitle);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(fileNameText(dialog), "nul") << "the preset name";
    chooseInDialog(dialog, path);
    ASSERT_TRUE(waitClosed(dialog));
    EXPECT_TRUE(waitUntil([&] { return source() == "Pistol.rte/"; })) << source();
    EXPECT_EQ(target(), "");
    EXPECT_EQ(namen(), "Pistol.ini");

    // The typical use goes on: Devices, GO! with a save, Device.ini.
    pressNow(kDevices);
    EXPECT_EQ(target(), "Base.rte/Devices/Pistol.rte/");
    const std::string out = saveTarget("Pistol.ini");
    saveThroughDialog(*app, main, out);
    EXPECT_EQ(readBytes(out), "FilePath = Base.rte/Devices/Pistol.rte/Images/Gun.png\r\n\r\n");
    pressNow(kDeviceIni);
    EXPECT_EQ(clipboardText(), std::optional<std::string>("IncludeFile = Base.rte/Devices/Pistol.rte/Pistol.ini"));
    EXPECT_EQ(clipboardText().value_or("").size(), 52u);
    pressNow(kActors);
    EXPECT_EQ(target(), "Base.rte/Actors/Pistol.rte/");
}

TEST_F(Workflow, TwoFilesAtOnceEndWithTheSecond) {
    file("a.ini", "first\r\n");
    file("b.ini", "second\r\n");
    // Typed names are looked up in the folder the dialog opens in, ".": start the program in the item's folder.
    restartIn(item.string());
    click(ctl(kLoad));
    HWND dialog = app->waitDialog(kOpenTitle);
    ASSERT_NE(dialog, nullptr);
    chooseInDialog(dialog, "\"a.ini\" \"b.ini\"");
    ASSERT_TRUE(waitClosed(dialog));
    EXPECT_TRUE(waitUntil([&] { return source() == "Pistol.rte/"; })) << source();
    EXPECT_EQ(namen(), "b.ini");
    const std::string out = saveTarget("both.ini");
    saveThroughDialog(*app, main, out);
    EXPECT_EQ(readBytes(out), "second\r\n\r\n") << "the editor ends with the second file";
}

TEST_F(Workflow, CancelChangesNothingAndAMissingNameChangesOnlyTheBoxAndNamen) {
    const std::string path = file("Pistol.ini", "kept\r\n");
    loadThroughDialog(*app, main, path);
    ASSERT_TRUE(waitUntil([&] { return source() == "Pistol.rte/"; }));

    click(ctl(kLoad));
    HWND dialog = app->waitDialog(kOpenTitle);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(fileNameText(dialog), "nul") << "the preset name at every opening";
    cancelDialog(dialog);
    ASSERT_TRUE(waitClosed(dialog));
    EXPECT_EQ(source(), "Pistol.rte/");
    EXPECT_EQ(namen(), "Pistol.ini");

    const std::string missing = (work.path() / "Other.rte" / "Missing.ini").string();
    fs::create_directories(work.path() / "Other.rte");
    loadThroughDialog(*app, main, missing);
    EXPECT_TRUE(waitUntil([&] { return source() == "Other.rte/"; })) << source();
    EXPECT_EQ(namen(), "Missing.ini");
    const std::string out = saveTarget("kept.ini");
    saveThroughDialog(*app, main, out);
    EXPECT_EQ(readBytes(out), "kept\r\n\r\n") << "the editor kept the loaded text";
}

// The preset "nul" confirmed as it stands names a device, not a file: the editor keeps its text.
TEST_F(Workflow, ConfirmingThePresetNulLoadsNothing) {
    loadThroughDialog(*app, main, file("Pistol.ini", "kept"));
    ASSERT_TRUE(waitUntil([&] { return source() == "Pistol.rte/"; }));
    loadThroughDialog(*app, main, "nul");
    EXPECT_TRUE(waitUntil([&] { return namen() == "nul"; })) << namen();
    EXPECT_EQ(memo::text(ctl(101)), std::optional<std::string>("kept\r\n"));
    EXPECT_TRUE(memo::answers(main));
}

TEST_F(Workflow, IncludeLineBeforeAnyLoad) {
    pressNow(kDeviceIni);
    EXPECT_EQ(clipboardText(), std::optional<std::string>("IncludeFile = "));
    pressNow(kDevices);
    EXPECT_EQ(target(), "Base.rte/Devices/");
}

TEST_F(Workflow, BackslashTypedIntoTheUpperBoxTurnsIntoASlash) {
    ASSERT_TRUE(setFocus(ctl(kTargetEdit)));
    for (char c : std::string("Base.rte\\Dev")) PostMessageA(ctl(kTargetEdit), WM_CHAR, static_cast<unsigned char>(c), 0);
    ASSERT_TRUE(waitUntil([&] { return target() == "Base.rte/Dev"; })) << target();
    DWORD_PTR sel = 0;
    SendMessageTimeoutA(ctl(kTargetEdit), EM_GETSEL, 0, 0, SMTO_ABORTIFHUNG, 2000, &sel);
    EXPECT_EQ(LOWORD(sel), 12) << "the caret stays after the typed characters";

    // A backslash typed in the middle: the caret right after the new slash.
    SendMessageTimeoutA(ctl(kTargetEdit), EM_SETSEL, 4, 4, SMTO_ABORTIFHUNG, 2000, &sel);
    PostMessageA(ctl(kTargetEdit), WM_CHAR, '\\', 0);
    ASSERT_TRUE(waitUntil([&] { return target() == "Base/.rte/Dev"; })) << target();
    SendMessageTimeoutA(ctl(kTargetEdit), EM_GETSEL, 0, 0, SMTO_ABORTIFHUNG, 2000, &sel);
    EXPECT_EQ(LOWORD(sel), 5);

    // The lower box has no such rule.
    PostMessageA(ctl(kSourceEdit), WM_CHAR, '\\', 0);
    ASSERT_TRUE(waitUntil([&] { return source() == "\\"; })) << source();
}

TEST_F(Workflow, GoWritesExactlyTheListsText) {
    // An empty editor, first press: CR LF.
    const std::string first = saveTarget("first.ini", std::string(100, 'x'));
    saveThroughDialog(*app, main, first);
    EXPECT_EQ(readBytes(first), "\r\n") << "over a longer file: exactly the new length";

    // Lines A and B with an empty lower box: every press since start, in order.
    loadThroughDialog(*app, main, file("ab.ini", "A\r\nB"));
    ASSERT_TRUE(waitUntil([&] { return source() == "Pistol.rte/"; }));
    setBox(kSourceEdit, "");
    const std::string second = saveTarget("second.ini");
    saveThroughDialog(*app, main, second);
    EXPECT_EQ(readBytes(second), "\r\nA\r\nB\r\n\r\n");

    // A cancelled save keeps its entry for the next one.
    click(ctl(106));
    HWND dialog = app->waitDialog(kSaveTitle);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(fileNameText(dialog), "nul");
    cancelDialog(dialog);
    ASSERT_TRUE(waitClosed(dialog));
    const std::string third = saveTarget("third.ini");
    saveThroughDialog(*app, main, third);
    EXPECT_EQ(readBytes(third), "\r\nA\r\nB\r\n\r\nA\r\nB\r\n\r\nA\r\nB\r\n\r\n");
}

TEST_F(Workflow, FirstPressWithLinesAAndBGivesTheirBytesAndOneBreak) {
    loadThroughDialog(*app, main, file("ab.ini", "A\r\nB"));
    ASSERT_TRUE(waitUntil([&] { return source() == "Pistol.rte/"; }));
    setBox(kSourceEdit, "");
    const std::string out = saveTarget("ab.ini", "a longer old file that must be cut");
    saveThroughDialog(*app, main, out);
    EXPECT_EQ(readBytes(out), "A\r\nB\r\n\r\n");
}

// Saves that cannot complete leave the chosen file byte for byte as it was and say why.
TEST_F(Workflow, FailedSavesKeepTheOldFileAndSayWhy) {
    struct Case {
        const char* name;
        bool readOnly;
        bool heldOpen;
    } cases[] = {{"readonly.ini", true, false}, {"held.ini", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string old = "the user's old file\r\n";
        const std::string path = saveTarget(c.name, old);
        if (c.readOnly) SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY);
        HANDLE held = c.heldOpen ? CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr)
                                 : INVALID_HANDLE_VALUE;
        saveThroughDialog(*app, main, path);
        HWND box = app->waitDialog(kMessageTitle);
        ASSERT_NE(box, nullptr) << "no message about the failed save";
        const std::string text = messageText(box);
        EXPECT_NE(text.find(path), std::string::npos) << text;
        EXPECT_GT(text.size(), path.size() + 20) << "the reason is missing: " << text;
        pressOk(box);
        if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        EXPECT_EQ(readBytes(path), old);
        // No temporary file is left beside it.
        int files = 0;
        for (const auto& e : fs::directory_iterator(work.path() / "Base.rte")) files += e.is_regular_file();
        EXPECT_EQ(files, c.readOnly ? 1 : 2);
    }
}

TEST_F(Workflow, SaveIntoAMissingFolderWritesNothing) {
    const std::string path = (work.path() / "NoSuchFolder" / "x.ini").string();
    click(ctl(106));
    HWND dialog = app->waitDialog(kSaveTitle);
    ASSERT_NE(dialog, nullptr);
    chooseInDialog(dialog, path);
    // The dialog itself refuses a path that does not exist, with its own message; or the
    // program's message says why the save failed.
    HWND prompt = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (HWND w : app->topWindows(true))
            if (w != dialog && className(w) == "#32770") prompt = w;
        return prompt != nullptr;
    })) << "nothing told the user";
    pressOk(prompt);
    if (IsWindow(dialog) && IsWindowVisible(dialog)) {
        cancelDialog(dialog);
        ASSERT_TRUE(waitClosed(dialog));
    }
    EXPECT_FALSE(fs::exists(work.path() / "NoSuchFolder"));
}

TEST_F(Workflow, ClipboardHeldByAnotherProgramKeepsItsContent) {
    setClipboardText("before");
    // Held through a window of ours: an open without a window would count as nobody's.
    HWND holder = CreateWindowExA(0, "Static", "holder", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(OpenClipboard(holder));
    pressNow(kDeviceIni);
    CloseClipboard();
    DestroyWindow(holder);
    EXPECT_EQ(clipboardText(), std::optional<std::string>("before"));
}

}  // namespace
}  // namespace e2e
