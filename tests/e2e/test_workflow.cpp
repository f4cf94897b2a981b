// End-to-end tests of the conversion workflow on the real exe: "Load" through the real open
// dialog, "Devices" and "Actors", the slash rule typed into the upper box, "GO!" through the
// real save dialog and the bytes it writes, and "Device.ini" on the real clipboard.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "driver.h"
#include "driver_dialogs.h"
#include "item_fixture.h"
#include "memo_view.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

class Workflow : public ItemFolderTest {
protected:
    Workflow() : ItemFolderTest("workflow") {}

    void restartIn(const std::string& folder) {
        PostMessageA(main, WM_CLOSE, 0, 0);
        ASSERT_EQ(app->waitExit(), std::optional<DWORD>(0));
        app = std::make_unique<Program>(vantrelExe(), commandLine(vantrelExe(), ""), folder);
        main = app->waitMainWindow();
    }
    std::string target() const { return windowText(ctl(vantrel::kIdTargetFolderEdit)); }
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
        setBox(vantrel::kIdTargetFolderEdit, "");
        pressNow(vantrel::kIdIncludeLineButton);
        setBox(vantrel::kIdTargetFolderEdit, keep);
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
};

TEST_F(Workflow, LoadOneFileFillsTheLowerBoxAndNamen) {
    const std::string path = file("Pistol.ini", "FilePath = Pistol.rte/Images/Gun.png\r\n");
    click(ctl(vantrel::kIdLoadButton));
    HWND dialog = app->waitDialog(kOpenTitle);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(fileNameText(dialog), "nul") << "the preset name";
    chooseInDialog(dialog, path);
    ASSERT_TRUE(waitClosed(dialog));
    EXPECT_TRUE(waitUntil([&] { return source() == "Pistol.rte/"; })) << source();
    EXPECT_EQ(target(), "");
    EXPECT_EQ(namen(), "Pistol.ini");

    // The typical use goes on: Devices, GO! with a save, Device.ini.
    pressNow(vantrel::kIdDevicesButton);
    EXPECT_EQ(target(), "Base.rte/Devices/Pistol.rte/");
    const std::string out = saveTarget("Pistol.ini");
    saveThroughDialog(*app, main, out);
    EXPECT_EQ(readBytes(out), "FilePath = Base.rte/Devices/Pistol.rte/Images/Gun.png\r\n\r\n");
    pressNow(vantrel::kIdIncludeLineButton);
    EXPECT_EQ(clipboardText(), std::optional<std::string>("IncludeFile = Base.rte/Devices/Pistol.rte/Pistol.ini"));
    EXPECT_EQ(clipboardText().value_or("").size(), 52u);
    EXPECT_EQ(GetClipboardOwner(), main) << "the clipboard is opened with the main window as its owner";
    pressNow(vantrel::kIdActorsButton);
    EXPECT_EQ(target(), "Base.rte/Actors/Pistol.rte/");
}

TEST_F(Workflow, TwoFilesAtOnceEndWithTheSecond) {
    file("a.ini", "first\r\n");
    file("b.ini", "second\r\n");
    // Typed names are looked up in the folder the dialog opens in, ".": start the program in the item's folder.
    restartIn(item.string());
    click(ctl(vantrel::kIdLoadButton));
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

// A name typed by hand that names no file (a slip, another folder) ends the load: the editor, both boxes and namen
// stay, and the usual box says so; GO! afterwards replaces the folder of the text it still holds.
TEST_F(Workflow, CancelChangesNothingAndAMissingNameChangesNothingButSaysSo) {
    const std::string path = file("Pistol.ini", "kept\r\n");
    loadThroughDialog(*app, main, path);
    ASSERT_TRUE(waitUntil([&] { return source() == "Pistol.rte/"; }));

    click(ctl(vantrel::kIdLoadButton));
    HWND dialog = app->waitDialog(kOpenTitle);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(fileNameText(dialog), "nul") << "the preset name at every opening";
    cancelDialog(dialog);
    ASSERT_TRUE(waitClosed(dialog));
    EXPECT_EQ(source(), "Pistol.rte/");
    EXPECT_EQ(namen(), "Pistol.ini");

    const std::string missing = (work.path() / "Other.rte" / "Missing.ini").string();
    fs::create_directories(work.path() / "Other.rte");
    pressNow(vantrel::kIdDevicesButton);
    loadThroughDialog(*app, main, missing);
    HWND box = app->waitDialog(kMessageTitle);
    ASSERT_NE(box, nullptr) << "nothing told the user";
    EXPECT_EQ(messageText(box), "Cannot read \"" + missing + "\": no such file.");
    pressOk(box);
    EXPECT_EQ(source(), "Pistol.rte/");
    EXPECT_EQ(target(), "Base.rte/Devices/Pistol.rte/");
    EXPECT_EQ(namen(), "Pistol.ini");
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
    EXPECT_EQ(memo::text(ctl(vantrel::kIdDefinitionMemo)), std::optional<std::string>("kept\r\n"));
    EXPECT_TRUE(memo::answers(main));
}

TEST_F(Workflow, IncludeLineBeforeAnyLoad) {
    pressNow(vantrel::kIdIncludeLineButton);
    EXPECT_EQ(clipboardText(), std::optional<std::string>("IncludeFile = "));
    pressNow(vantrel::kIdDevicesButton);
    EXPECT_EQ(target(), "Base.rte/Devices/");
}

TEST_F(Workflow, BackslashTypedIntoTheUpperBoxTurnsIntoASlash) {
    ASSERT_TRUE(setFocus(ctl(vantrel::kIdTargetFolderEdit)));
    for (char c : std::string("Base.rte\\Dev")) PostMessageA(ctl(vantrel::kIdTargetFolderEdit), WM_CHAR, static_cast<unsigned char>(c), 0);
    ASSERT_TRUE(waitUntil([&] { return target() == "Base.rte/Dev"; })) << target();
    DWORD_PTR sel = 0;
    SendMessageTimeoutA(ctl(vantrel::kIdTargetFolderEdit), EM_GETSEL, 0, 0, SMTO_ABORTIFHUNG, 2000, &sel);
    EXPECT_EQ(LOWORD(sel), 12) << "the caret stays after the typed characters";

    // A backslash typed in the middle: the caret right after the new slash.
    SendMessageTimeoutA(ctl(vantrel::kIdTargetFolderEdit), EM_SETSEL, 4, 4, SMTO_ABORTIFHUNG, 2000, &sel);
    PostMessageA(ctl(vantrel::kIdTargetFolderEdit), WM_CHAR, '\\', 0);
    ASSERT_TRUE(waitUntil([&] { return target() == "Base/.rte/Dev"; })) << target();
    SendMessageTimeoutA(ctl(vantrel::kIdTargetFolderEdit), EM_GETSEL, 0, 0, SMTO_ABORTIFHUNG, 2000, &sel);
    EXPECT_EQ(LOWORD(sel), 5);

    // The lower box has no such rule.
    PostMessageA(ctl(vantrel::kIdSourceFolderEdit), WM_CHAR, '\\', 0);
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
    setBox(vantrel::kIdSourceFolderEdit, "");
    const std::string second = saveTarget("second.ini");
    saveThroughDialog(*app, main, second);
    EXPECT_EQ(readBytes(second), "\r\nA\r\nB\r\n\r\n");

    // A cancelled save keeps its entry for the next one.
    click(ctl(vantrel::kIdGoButton));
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
    setBox(vantrel::kIdSourceFolderEdit, "");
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
    click(ctl(vantrel::kIdGoButton));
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

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A save over a symbolic link writes the file it points to, a file with a second name keeps both names, and a
// hidden file stays hidden; nothing is left beside them.
TEST_F(Workflow, ASaveKeepsWhatTheOldFileWas) {
    loadThroughDialog(*app, main, file("Pistol.ini", "new = 1\r\n"));
    ASSERT_TRUE(waitUntil([&] { return source() == "Pistol.rte/"; }));
    const fs::path base = work.path() / "Base.rte";
    std::string saved;  // the list holds every result since start: one more at each save
    auto press = [&](const std::string& path) {
        saveThroughDialog(*app, main, path);
        saved += "new = 1\r\n\r\n";
    };

    const std::string hidden = saveTarget("hidden.ini");
    ASSERT_TRUE(SetFileAttributesA(hidden.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
    press(hidden);
    EXPECT_EQ(readBytes(hidden), saved);
    const DWORD attributes = GetFileAttributesA(hidden.c_str());
    EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_HIDDEN)) << std::hex << attributes;
    SetFileAttributesA(hidden.c_str(), FILE_ATTRIBUTE_NORMAL);

    const std::string first = saveTarget("first.ini"), second = (base / "second.ini").string();
    ASSERT_TRUE(CreateHardLinkA(second.c_str(), first.c_str(), nullptr));
    press(first);
    EXPECT_EQ(readBytes(first), saved);
    EXPECT_EQ(readBytes(second), saved) << "the second name sees the new bytes too";

    const std::string real = saveTarget("real.ini"), link = (base / "link.ini").string();
    std::vector<std::string> expected = {"first.ini", "hidden.ini", "link.ini", "real.ini", "second.ini"};
    const bool made = !unixPath(real).empty() &&
                      startUnix("/bin/ln", "-s real.ini \"" + unixPath(base.string()) + "/link.ini\"") &&
                      waitUntil([&] { return readBytes(link) == "old"; });
    if (!made) {
        std::printf("[ NOTE     ] no symbolic link can be made here; the save through one is not tried\n");
        expected.erase(expected.begin() + 2);
    } else {
        press(link);
        EXPECT_EQ(readBytes(real), saved) << "the file the link points to has the new bytes";
        writeBytes(real, "changed through the real name");
        EXPECT_EQ(readBytes(link), "changed through the real name") << "the link still points to the real file";
    }
    EXPECT_EQ(namesIn(base), expected) << "nothing is left beside the saved files";
    // The link goes first, and from the Unix side: a delete from here removes the file it points to, and a link
    // left pointing at nothing cannot be removed from here at all.
    if (made) {
        ASSERT_TRUE(startUnix("/bin/rm", "-f \"" + unixPath(link) + "\""));
        EXPECT_TRUE(waitUntil([&] { return namesIn(base).size() == expected.size() - 1; }));
    }
}

// Every name of a device loads as a missing file and saves nothing, saying so.
TEST_F(Workflow, DeviceNamesAreNoFiles) {
    loadThroughDialog(*app, main, file("Pistol.ini", "kept"));
    ASSERT_TRUE(waitUntil([&] { return source() == "Pistol.rte/"; }));
    for (const std::string name : {"con", "aux.ini", "COM1"}) {
        loadThroughDialog(*app, main, (item / name).string());
        EXPECT_TRUE(waitUntil([&] { return namen() == name; })) << namen();
        EXPECT_EQ(memo::text(ctl(vantrel::kIdDefinitionMemo)), std::optional<std::string>("kept\r\n")) << name;
        for (HWND w : app->topWindows(true)) EXPECT_NE(className(w), "#32770") << name << ": " << windowText(w);
    }
    const auto before = namesIn(item);  // the dialog's folder, where the name lands
    saveThroughDialog(*app, main, "nul");
    HWND box = app->waitDialog(kMessageTitle);
    ASSERT_NE(box, nullptr) << "no message about the device";
    const std::string text = messageText(box);
    pressOk(box);
    const std::string end = "\": it names a device, not a file.";
    EXPECT_EQ(text.rfind("Cannot save \"", 0), 0u) << text;
    EXPECT_TRUE(text.size() > end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0) << text;
    EXPECT_EQ(namesIn(item), before) << "no temporary file";
}

// Tab into a box selects its whole text with the caret at the end; "Devices" then puts the caret back there
// (clamped to the new text), not at the start of the selection.
TEST_F(Workflow, SetTextKeepsTheCaretEndOfTheSelection) {
    Probe probe(main);
    setBox(vantrel::kIdSourceFolderEdit, "Pistol.rte/");
    setBox(vantrel::kIdTargetFolderEdit, "Base.rte/x");
    ASSERT_TRUE(setFocus(ctl(vantrel::kIdSourceFolderEdit)));
    probe.type(keyStroke(VK_TAB));
    DWORD start = 0, end = 0;
    SendMessageA(ctl(vantrel::kIdTargetFolderEdit), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    ASSERT_EQ(std::make_pair(start, end), std::make_pair(DWORD{0}, DWORD{10})) << "Tab selects the whole text";
    pressNow(vantrel::kIdDevicesButton);
    ASSERT_EQ(target(), "Base.rte/Devices/Pistol.rte/");
    SendMessageA(ctl(vantrel::kIdTargetFolderEdit), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(DWORD{10}, DWORD{10}));
}

// A posted character reaches the upper box only after everything posted before it was handled.
void waitPostedHandled(HWND box, char marker) {
    PostMessageA(box, WM_CHAR, static_cast<unsigned char>(marker), 0);
    ASSERT_TRUE(waitUntil([&] { return windowText(box).find(marker) != std::string::npos; })) << "the program took nothing";
}

// Clicks posted by another program while one of ours dialogs is open start nothing: no nested dialog, and
// "Cleare" does not empty the editor behind it.
TEST_F(Workflow, ClicksWhileADialogIsOpenAreIgnored) {
    loadThroughDialog(*app, main, file("Pistol.ini", "kept"));
    ASSERT_TRUE(waitUntil([&] { return source() == "Pistol.rte/"; }));
    click(ctl(vantrel::kIdLoadButton));
    HWND dialog = app->waitDialog(kOpenTitle);
    ASSERT_NE(dialog, nullptr);
    for (int i = 0; i < 5; ++i) click(ctl(vantrel::kIdLoadButton));
    click(ctl(vantrel::kIdClearButton));
    click(ctl(vantrel::kIdGoButton));
    waitPostedHandled(ctl(vantrel::kIdTargetFolderEdit), 'x');
    int dialogs = 0;
    for (HWND w : app->topWindows(true)) dialogs += className(w) == "#32770";
    EXPECT_EQ(dialogs, 1) << "a posted click opened another dialog";
    cancelDialog(dialog);
    ASSERT_TRUE(waitClosed(dialog));
    waitPostedHandled(ctl(vantrel::kIdTargetFolderEdit), 'y');
    EXPECT_EQ(app->topWindows(true), std::vector<HWND>{main});
    EXPECT_EQ(memo::text(ctl(vantrel::kIdDefinitionMemo)), std::optional<std::string>("kept\r\n"));
}

// A text too big for the message path, sent into a box from outside, does not end the program.
TEST_F(Workflow, AHugeTextSentIntoABoxDoesNotEndTheProgram) {
    loadThroughDialog(*app, main, file("Pistol.ini", "kept"));
    ASSERT_TRUE(waitUntil([&] { return source() == "Pistol.rte/"; }));
    const std::string huge(1100 * 1024, 'h');
    DWORD_PTR ignored = 0;
    SendMessageTimeoutA(ctl(vantrel::kIdSourceFolderEdit), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(huge.c_str()),
                        SMTO_ABORTIFHUNG, 3000, &ignored);
    waitPostedHandled(ctl(vantrel::kIdTargetFolderEdit), 'x');
    EXPECT_TRUE(app->running());
    EXPECT_EQ(memo::text(ctl(vantrel::kIdDefinitionMemo)), std::optional<std::string>("kept\r\n"));
}

// A picked name with a letter the ANSI code page lacks comes back from the dialog with "?" for it: the load
// cannot read such a name, and says so instead of passing it over in silence.
TEST_F(Workflow, ANameOutsideTheCodePageSaysWhyItCannotLoad) {
    loadThroughDialog(*app, main, file("Pistol.ini", "kept"));
    ASSERT_TRUE(waitUntil([&] { return source() == "Pistol.rte/"; }));
    const std::wstring wide = item.wstring() + L"\\\u0416\u0436.ini";  // two Cyrillic letters
    HANDLE made = CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(made, INVALID_HANDLE_VALUE);
    CloseHandle(made);
    char probe[8] = {};
    BOOL lost = FALSE;
    WideCharToMultiByte(CP_ACP, 0, L"\u0416", 1, probe, sizeof probe, nullptr, &lost);
    if (!lost) GTEST_SKIP() << "the ANSI code page here holds Cyrillic letters";

    click(ctl(vantrel::kIdLoadButton));
    HWND dialog = app->waitDialog(kOpenTitle);
    ASSERT_NE(dialog, nullptr);
    HWND edit = fileNameEdit(dialog);
    ASSERT_NE(edit, nullptr);
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide.c_str()), SMTO_ABORTIFHUNG, 2000, &ignored);
    PostMessageA(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
    HWND box = app->waitDialog(kMessageTitle);
    ASSERT_NE(box, nullptr) << "nothing told the user";
    const std::string text = messageText(box);
    pressOk(box);
    const std::string path = item.string() + "\\??.ini";
    EXPECT_EQ(text, "Cannot read \"" + path + "\": its name holds characters outside the system's code page.");
    EXPECT_EQ(namen(), "Pistol.ini") << "the name ends its road";
    EXPECT_EQ(source(), "Pistol.rte/");
    EXPECT_EQ(memo::text(ctl(vantrel::kIdDefinitionMemo)), std::optional<std::string>("kept\r\n"));
}

// Names picked at once that do not all fit into the dialog's buffer: the dialog cuts the last one that went in,
// and that fragment names no file; every complete name loads as usual.
TEST_F(Workflow, AMultiSelectionThatFillsTheBufferDropsTheCutName) {
    std::vector<std::string> names;
    std::string typed;
    for (int i = 0; typed.size() < 72000; ++i) {
        std::string name = std::to_string(1000 + i);  // appended, not "n" + s: GCC 12 misreads that as an overlap
        name.append(140, 'x').append(".ini");  // the whole path stays inside MAX_PATH
        writeBytes((item / name).string(), name);
        typed += "\"" + name + "\" ";
        names.push_back(std::move(name));
    }
    restartIn(item.string());  // typed names are looked up in the folder the dialog opens in
    loadThroughDialog(*app, main, typed);
    if (!waitUntil([&] { return source() == "Pistol.rte/"; }, Millis(30000))) {
        std::string shown;
        for (HWND w : app->topWindows(true)) shown += " [" + className(w) + " \"" + windowText(w) + "\" " + messageText(w) + "]";
        FAIL() << "the road did not run; the program shows" << shown;
    }
    const std::string last = namen();
    EXPECT_NE(std::find(names.begin(), names.end(), last), names.end()) << "\"namen\" holds a cut name: " << last;
    EXPECT_NE(last, names.back()) << "the names all fitted; nothing was cut";
    EXPECT_EQ(memo::text(ctl(vantrel::kIdDefinitionMemo)), std::optional<std::string>(last + "\r\n"));
}

TEST_F(Workflow, ClipboardHeldByAnotherProgramKeepsItsContent) {
    setClipboardText("before");
    // Held through a window of ours: an open without a window would count as nobody's.
    HWND holder = CreateWindowExA(0, "Static", "holder", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(OpenClipboard(holder));
    pressNow(vantrel::kIdIncludeLineButton);
    CloseClipboard();
    DestroyWindow(holder);
    EXPECT_EQ(clipboardText(), std::optional<std::string>("before"));
}

}  // namespace
}  // namespace e2e
