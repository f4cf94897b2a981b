// End-to-end tests of what a stopped save leaves and of saves that must not happen, on the real exe:
// a load that finds what a killed in-place save left (the file as it left it, or written since), the
// program killed in its save, two windows saving one file at once, and "GO!" over a symbolic link to nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "driver.h"
#include "driver_dialogs.h"
#include "item_fixture.h"
#include "memo_view.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

const std::string kOld = "AddDevice = HDFirearm\r\n\tPresetName = Pistol\r\n\tFilePath = Pistol.rte/Gun.png\r\n";

class SaveStops : public ItemFolderTest {
protected:
    SaveStops() : ItemFolderTest("stops") {}
    std::vector<std::string> namesIn(const fs::path& folder) const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // A message box of the program: its text, after OK has closed it; empty when none came.
    std::string message() const {
        HWND box = app->waitDialog(kMessageTitle);
        if (!box) return {};
        const std::string text = messageText(box);
        pressOk(box);
        return text;
    }
};

// What a save of a file with two names killed half-way leaves: the start of the new bytes over the old ones in the
// file, its note and new file, and the old bytes in the marked backup.
void leaveAKilledInPlaceSave(const fs::path& item, const std::string& fileNow) {
    const std::string newBytes = "AddDevice = HDFirearm\r\n\tPresetName = Base.rte/Devices/Pistol.rte/Pistol\r\n";
    writeBytes((item / "Pistol.ini").string(), fileNow);
    writeBytes((item / "Pistol.in~").string(), "vantrel: a save in progress\nof Pistol.ini\nnew Pistol.i~1\n");
    writeBytes((item / "Pistol.i~1").string(), newBytes);
    writeBytes((item / "Pistol.i~2").string(), "vantrel: the old bytes of a file being rewritten in place\nof Pistol.ini\nbytes " +
                                                   std::to_string(kOld.size()) + "\nnew Pistol.i~1\n" + kOld);
}

// The next load writes the old bytes back, removes what the save left and says so.
TEST_F(SaveStops, ALoadPutsBackTheOldBytesAKilledSaveLeft) {
    const std::string path = (item / "Pistol.ini").string();
    leaveAKilledInPlaceSave(item, "AddDevice = HDFirearm\r\n\tPresetName = Base.rte/Dev" + kOld.substr(49));
    loadThroughDialog(*app, main, path);
    EXPECT_EQ(message(), "\"" + path + "\" was restored from the copy a stopped save left.");
    ASSERT_TRUE(waitUntil([&] { return source() == "Pistol.rte/"; })) << source();
    EXPECT_EQ(memo::text(ctl(vantrel::kIdDefinitionMemo)), std::optional<std::string>(kOld));
    EXPECT_EQ(readBytes(path), kOld);
    EXPECT_EQ(namesIn(item), (std::vector<std::string>{"Pistol.ini"}));
}

// A file somebody wrote after the save was stopped stays as it is; the old bytes go to a file beside it whose name
// says what it holds, and the message box says where.
TEST_F(SaveStops, AFileChangedSinceAStoppedSaveIsKeptAndSoAreItsOldBytes) {
    const std::string path = (item / "Pistol.ini").string();
    const std::string byHand = "AddDevice = HDFirearm\r\n\tPresetName = Pistol by hand\r\n";
    leaveAKilledInPlaceSave(item, byHand);
    loadThroughDialog(*app, main, path);
    EXPECT_EQ(message(), "\"" + path + "\" was changed after a save of it was stopped, so it is left as it is.\r\n" +
                             "The bytes it had before that save are in \"" + path + ".before-stopped-save\".");
    ASSERT_TRUE(waitUntil([&] { return source() == "Pistol.rte/"; })) << source();
    EXPECT_EQ(readBytes(path), byHand);
    EXPECT_EQ(readBytes(path + ".before-stopped-save"), kOld);
    EXPECT_EQ(namesIn(item), (std::vector<std::string>{"Pistol.ini", "Pistol.ini.before-stopped-save"}));
}

// The size of a file as the folder tells it, without opening it (the program holds it open for nobody else).
std::uint64_t listedSize(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return 0;
    return (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
}

// "GO!" onto a file with a second name, the program killed while it copies the new bytes over the old ones; the
// next start's load of that file gives the old bytes back, says so and leaves nothing beside.
TEST_F(SaveStops, AWindowKilledInItsInPlaceSaveIsPutRightByTheNextLoad) {
    std::string big;
    const std::string chunk = "AddDevice = HDFirearm\n\tPresetName = Pistol \xE9\n\t// the grip\n\tSpriteFile = ContentFile\n"
                              "\t\tFilePath = Pistol.rte/Images/Gun.png\n\tScriptPath = Pistol.rte/Gun.lua\n";
    while (big.size() < (std::size_t{48} << 20)) big += chunk;
    const std::string source = (item / "Pistol.ini").string();
    writeBytes(source, big);
    const fs::path base = work.path() / "Base.rte";
    const std::string target = (base / "Pistol.ini").string();
    writeBytes(target, kOld);
    const std::string folder = unixPath(base.string());
    if (folder.empty() || !startUnix("/bin/sh", "-c \"ln '" + folder + "/Pistol.ini' '" + folder + "/second.ini'\"") ||
        !waitUntil([&] { return fs::exists(base / "second.ini"); })) {
        GTEST_SKIP() << "no second name can be made here";
    }
    loadThroughDialog(*app, main, source);
    ASSERT_TRUE(waitUntil([&] { return this->source() == "Pistol.rte/"; }, Millis(60000))) << this->source();
    click(ctl(vantrel::kIdDevicesButton));
    click(ctl(vantrel::kIdGoButton));
    HWND dialog = app->waitDialog(kSaveTitle);
    ASSERT_NE(dialog, nullptr);
    chooseInDialog(dialog, target);
    // Yes to the overwrite prompt, then the file grows past its old size: the new bytes are going over the old.
    const std::string backup = (base / "Pistol.i~2").string();
    const bool caught = waitUntil(
        [&] {
            for (HWND w : app->topWindows(true))
                if (w != dialog && GetWindow(w, GW_OWNER) == dialog && className(w) == "#32770")
                    PostMessageA(GetDlgItem(w, IDYES), BM_CLICK, 0, 0);
            return listedSize(backup) > kOld.size() && listedSize(target) > kOld.size();
        },
        Millis(60000));
    app->kill();
    ASSERT_TRUE(caught) << "the save ended before it could be killed";
    app->waitExit();
    EXPECT_NE(listedSize(target), kOld.size()) << "killed half-way";

    app = std::make_unique<Program>(vantrelExe(), commandLine(vantrelExe(), ""), work.str());
    main = app->waitMainWindow();
    loadThroughDialog(*app, main, target);
    EXPECT_EQ(message(), "\"" + target + "\" was restored from the copy a stopped save left.");
    EXPECT_EQ(readBytes(target), kOld);
    EXPECT_EQ(readBytes((base / "second.ini").string()), kOld) << "under its second name too";
    // The load lets go of its lock once its message box is closed: a moment after the OK.
    const std::vector<std::string> alone = {"Pistol.ini", "second.ini"};
    waitUntil([&] { return namesIn(base) == alone; }, Millis(10000));
    EXPECT_EQ(namesIn(base), alone) << "nothing stays beside; the lock holds \"" << readBytes(target + ".save.lock")
                                    << "\"";
}

// The overwrite prompt of a save dialog, once it has come; null when it did not.
HWND overwritePrompt(const Program& app, HWND dialog) {
    HWND prompt = nullptr;
    waitUntil(
        [&] {
            for (HWND w : app.topWindows(true))
                if (w != dialog && GetWindow(w, GW_OWNER) == dialog && className(w) == "#32770") prompt = w;
            return prompt != nullptr;
        },
        Millis(30000));
    return prompt;
}

// Two windows save one big file at the same moment: the second waits for the first (a lock beside the file), so
// neither takes the other's files beside it for a stopped save's; the file holds a whole save and nothing stays.
TEST_F(SaveStops, TwoWindowsSavingOneFileAtOnceBothLand) {
    std::string big;
    const std::string chunk = "AddDevice = HDFirearm\n\tPresetName = Pistol\n\t\tFilePath = Pistol.rte/Images/Gun.png\n";
    while (big.size() < (std::size_t{32} << 20)) big += chunk;
    const std::string source = (item / "Pistol.ini").string();
    writeBytes(source, big);
    const fs::path base = work.path() / "Base.rte";
    const std::string target = (base / "Pistol.ini").string();
    Program second(vantrelExe(), commandLine(vantrelExe(), ""), work.str());
    HWND secondMain = second.waitMainWindow();
    struct Window {
        Program& app;
        HWND main;
        HWND prompt = nullptr;
    } windows[] = {{*app, main}, {second, secondMain}};
    for (Window& w : windows) {
        loadThroughDialog(w.app, w.main, source);
        ASSERT_TRUE(waitUntil([&] { return windowText(child(w.main, vantrel::kIdSourceFolderEdit)) == "Pistol.rte/"; },
                              Millis(60000)));
        click(child(w.main, vantrel::kIdDevicesButton));
    }
    writeBytes(target, kOld);  // both are asked whether to replace it, and both say yes at once
    for (Window& w : windows) {
        click(child(w.main, vantrel::kIdGoButton));
        HWND dialog = w.app.waitDialog(kSaveTitle);
        ASSERT_NE(dialog, nullptr);
        chooseInDialog(dialog, target);
        w.prompt = overwritePrompt(w.app, dialog);
        ASSERT_NE(w.prompt, nullptr);
    }
    for (Window& w : windows) PostMessageA(GetDlgItem(w.prompt, IDYES), BM_CLICK, 0, 0);
    for (Window& w : windows) {
        DWORD_PTR ignored = 0;
        EXPECT_TRUE(SendMessageTimeoutA(w.main, WM_NULL, 0, 0, SMTO_NORMAL, 60000, &ignored)) << "the save did not end";
        HWND box = w.app.waitDialog(kMessageTitle, Millis(500));
        EXPECT_EQ(box, nullptr) << messageText(box);
        if (box) pressOk(box);
    }
    const std::string saved = readBytes(target);
    // Every reference rewritten: a whole save, of either window (they save the same bytes).
    const std::size_t chunks = big.size() / chunk.size();
    EXPECT_GE(saved.size(), big.size() + chunks * std::string("Base.rte/Devices/").size()) << saved.substr(0, 120);
    EXPECT_NE(saved.substr(saved.size() - chunk.size() - 40).find("FilePath = Base.rte/Devices/Pistol.rte/Images/Gun.png"),
              std::string::npos);
    EXPECT_EQ(namesIn(base), (std::vector<std::string>{"Pistol.ini"})) << "nothing stays beside";
    PostMessageA(secondMain, WM_CLOSE, 0, 0);
    EXPECT_EQ(second.waitExit(), std::optional<DWORD>(0));
}

// "GO!" over a symbolic link whose file is gone refuses, as the command line does: the link stays a link and no
// file is made in its place. The link is made from the Unix side; Wine shows it as no file at all.
TEST_F(SaveStops, GoOverALinkToNothingRefusesAndKeepsTheLink) {
    const std::string path = (item / "Pistol.ini").string();
    writeBytes(path, kOld);
    loadThroughDialog(*app, main, path);
    ASSERT_TRUE(waitUntil([&] { return source() == "Pistol.rte/"; }));
    const fs::path base = work.path() / "Base.rte";
    const std::string folder = unixPath(base.string());
    if (folder.empty() ||
        !startUnix("/bin/sh", "-c \"ln -s gone.ini '" + folder + "/link.ini' && : > '" + folder + "/made'\"") ||
        !waitUntil([&] { return fs::exists(base / "made"); })) {
        GTEST_SKIP() << "no symbolic link can be made here";
    }
    fs::remove(base / "made");
    const std::string link = (base / "link.ini").string();
    saveThroughDialog(*app, main, link);
    const std::string text = message();
    EXPECT_EQ(text.rfind("Cannot save \"" + link + "\": it is a symbolic link to ", 0), 0u) << text;
    EXPECT_NE(text.find("does not exist."), std::string::npos) << text;
    EXPECT_TRUE(namesIn(base).empty()) << "no file in the link's place, nothing beside it";
    // The link is still there: its name cannot be taken.
    HANDLE h = CreateFileA(link.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    EXPECT_EQ(h, INVALID_HANDLE_VALUE);
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    ASSERT_TRUE(startUnix("/bin/rm", "-f \"" + unixPath(link) + "\""));
}

}  // namespace
}  // namespace e2e
