// End-to-end tests of what a stopped save leaves and of saves that must not happen, on the real exe:
// a load that finds the backup a killed in-place save left, and "GO!" over a symbolic link to nothing.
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
