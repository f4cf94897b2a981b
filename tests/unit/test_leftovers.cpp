// What a stopped save left beside a file, on the in-memory disk: a table of cases for each rule of the
// load that finds it (the file changed since, names shared with another file, empty files, a read-only
// file), two saves of one file at once, and the two ways a restore can fail.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "files/file_policy.h"
#include "files/save_lock.h"
#include "files/stopped_saves.h"
#include "platform/headless/headless_files.h"

namespace {

using namespace vantrel;
using namespace vantrel::platform;
using headless::HeadlessFileSystem;
using Files = std::map<std::string, std::string>;

const std::string kTarget = "C:\\out\\Pistol.ini";
const std::string kOther = "C:\\out\\Pistol.inc";  // shares the names beside
const std::string kN0 = "C:\\out\\Pistol.in~", kN1 = "C:\\out\\Pistol.i~1", kN2 = "C:\\out\\Pistol.i~2";
const std::string kKept = kTarget + ".before-stopped-save";
const std::string kLock = kTarget + ".save.lock";
const std::string kOld = "AddDevice = HDFirearm\n\tPresetName = Pistol\n\t// the grip\n";
const std::string kNew = "AddDevice = HDFirearm\n\tPresetName = Pistol\n\tFilePath = Base.rte/Devices/Pistol.rte/Gun.png\n";

std::string backupOf(const std::string& target, const std::string& old, const std::string& newFile) {
    return files::marks::backupHeader(target, old.size(), newFile) + old;
}
// What a killed in-place save of target leaves: its note at N0 naming N1, the new bytes in N1, the backup at N2.
Files inPlaceLeftovers() {
    return {{kN0, files::marks::noteText(kTarget, kN1)}, {kN1, kNew}, {kN2, backupOf(kTarget, kOld, kN1)}};
}

struct Case {
    const char* why;
    std::string file;    // the target as found
    Files beside;        // what stands beside it
    bool readOnly;
    std::string after;   // the target after the load
    Files stays;         // what stays beside
    std::vector<std::string> notices;
};

void run(const Case& c) {
    HeadlessFileSystem fs;
    fs.files = c.beside;
    fs.files[kTarget] = c.file;
    fs.linkCounts[kTarget] = 2;
    if (c.readOnly) fs.readOnly.insert(kTarget);
    std::vector<std::string> notices;
    files::setNotices([&](const std::string& t) { notices.push_back(t); });
    const FileReadResult r = files::readWholeFile(fs, kTarget, 1 << 20);
    files::setNotices(nullptr);
    ASSERT_EQ(r.status, FileReadResult::Status::Ok) << c.why << ": " << r.reason;
    EXPECT_EQ(r.bytes.view(), c.after) << c.why;
    Files stays = fs.files;
    stays.erase(kTarget);
    EXPECT_EQ(stays, c.stays) << c.why;
    EXPECT_EQ(notices, c.notices) << c.why;
}

const std::string kHalf = kNew.substr(0, 50) + kOld.substr(50);  // the new bytes' start over the old ones

TEST(Leftovers, AFileChangedSinceTheSaveStoppedIsKeptAndSoAreItsOldBytes) {
    const Files left = inPlaceLeftovers();
    const std::string somebodys = "AddDevice = HDFirearm\n\tPresetName = Pistol by hand\n";
    const Case cases[] = {
        {"half written: the old bytes come back", kHalf, left, false, kOld, {}, {files::restoredMessage(kTarget)}},
        {"grown past the old size, new bytes only", kNew.substr(0, kOld.size() + 5), left, false, kOld, {},
         {files::restoredMessage(kTarget)}},
        {"the new bytes whole: the save had finished", kNew, left, false, kNew, {}, {}},
        {"the old bytes whole: not touched yet", kOld, left, false, kOld, {}, {}},
        {"written by somebody since", somebodys, left, false, somebodys, {{kKept, kOld}},
         {files::changedSinceMessage(kTarget, kKept)}},
        {"one byte changed after the new bytes' start", kHalf.substr(0, kHalf.size() - 1) + "!", left, false,
         kHalf.substr(0, kHalf.size() - 1) + "!", {{kKept, kOld}}, {files::changedSinceMessage(kTarget, kKept)}},
        {"the half written bytes, cut short since", kHalf.substr(0, kHalf.size() - 2), left, false,
         kHalf.substr(0, kHalf.size() - 2), {{kKept, kOld}}, {files::changedSinceMessage(kTarget, kKept)}},
        {"the kept name is taken: the next one", somebodys, [&] {
             Files f = left;
             f[kKept] = "mine";
             return f;
         }(),
         false, somebodys, {{kKept, "mine"}, {kKept + "-2", kOld}}, {files::changedSinceMessage(kTarget, kKept + "-2")}},
        {"the new file is gone: nothing tells a half write from somebody's", kHalf, [&] {
             Files f = left;
             f.erase(kN1);
             return f;
         }(),
         false, kHalf, {{kKept, kOld}}, {files::changedSinceMessage(kTarget, kKept)}},
        {"a backup of an earlier version (no new file named), the file as it was", kOld,
         {{kN0, "vantrel: the old bytes of a file being saved\nof Pistol.ini\nbytes " + std::to_string(kOld.size()) +
                    "\n" + kOld}},
         false, kOld, {}, {}},
    };
    for (const Case& c : cases) run(c);
}

TEST(Leftovers, ALeftoverBelongsToTheOneFileItsMarkNames) {
    const std::string theirs = backupOf(kOther, "other's old", kN1);
    const Case cases[] = {
        {"ours alone at the third name, the first two free", kHalf, {{kN2, backupOf(kTarget, kOld, kN1)}, {kN1, kNew}},
         false, kOld, {}, {files::restoredMessage(kTarget)}},
        {"ours after another file's backup", kHalf,
         {{kN0, theirs}, {kN1, kNew}, {kN2, backupOf(kTarget, kOld, kN1)}}, false, kOld, {{kN0, theirs}},
         {files::restoredMessage(kTarget)}},
        {"our note's new file now holds another file's backup", kOld,
         {{kN0, files::marks::noteText(kTarget, kN1)}, {kN1, theirs}}, false, kOld, {{kN1, theirs}}, {}},
        {"another file's note and its new file", kOld,
         {{kN0, files::marks::noteText(kOther, kN1)}, {kN1, "half"}}, false, kOld,
         {{kN0, files::marks::noteText(kOther, kN1)}, {kN1, "half"}}, {}},
        {"a note that names a file not beside", kOld,
         {{kN0, files::marks::noteText(kTarget, "C:\\out\\keep.ini")}, {"C:\\out\\keep.ini", "k"}}, false, kOld,
         {{"C:\\out\\keep.ini", "k"}}, {}},
        {"somebody's own file with a mark's first lines", kOld, {{kN0, "vantrel: a save in progress\nof Pistol.ini\n"}},
         false, kOld, {{kN0, "vantrel: a save in progress\nof Pistol.ini\n"}}, {}},
        {"an incomplete backup: the file was not touched yet", kOld,
         {{kN0, files::marks::noteText(kTarget, kN1)}, {kN1, kNew}, {kN2, backupOf(kTarget, kOld, kN1).substr(0, backupOf(kTarget, kOld, kN1).size() - 1)}},
         false, kOld, {}, {}},
    };
    for (const Case& c : cases) run(c);
}

TEST(Leftovers, EmptyFilesAreLeftAloneUnlessAMarkSaysTheyAreOurs) {
    const Case cases[] = {
        {"an empty file at the first name", kOld, {{kN0, ""}}, false, kOld, {{kN0, ""}}, {}},
        {"an empty file beside somebody's text", kOld, {{kN0, "my notes"}, {kN1, ""}}, false, kOld,
         {{kN0, "my notes"}, {kN1, ""}}, {}},
        {"the empty new file a note names", kOld, {{kN0, files::marks::noteText(kTarget, kN1)}, {kN1, ""}}, false, kOld,
         {}, {}},
        {"an empty lock file", kOld, {{kLock, ""}}, false, kOld, {{kLock, ""}}, {}},
    };
    for (const Case& c : cases) run(c);
}

TEST(Leftovers, AReadOnlyFileIsNotWrittenByARestore) {
    const Case cases[] = {
        {"half written and read-only", kHalf, inPlaceLeftovers(), true, kHalf, {{kKept, kOld}},
         {files::readOnlyKeptMessage(kTarget, kKept)}},
        {"read-only and as it was: nothing to write", kOld, inPlaceLeftovers(), true, kOld, {}, {}},
    };
    for (const Case& c : cases) run(c);
}

// The texts the window shows in its message box: lines broken as the box breaks them, each path whole.
TEST(Leftovers, TheNoticesAreTextsForTheMessageBox) {
    EXPECT_EQ(files::changedSinceMessage(kTarget, kKept),
              "\"C:\\out\\Pistol.ini\" was changed after a save of it was stopped, so it is left as it is.\r\n"
              "The bytes it had before that save are in \"C:\\out\\Pistol.ini.before-stopped-save\".");
    EXPECT_EQ(files::readOnlyKeptMessage(kTarget, kKept),
              "\"C:\\out\\Pistol.ini\" was left half written by a stopped save and is read-only, so it is left as it "
              "is.\r\nThe bytes it had before that save are in \"C:\\out\\Pistol.ini.before-stopped-save\".");
    for (const std::string& t : {files::changedSinceMessage(kTarget, kKept), files::readOnlyKeptMessage(kTarget, kKept),
                                 files::busyReason(kLock)}) {
        for (std::size_t i = 0; i < t.size(); ++i) {
            if (t[i] == '\n') {
                EXPECT_TRUE(i > 0 && t[i - 1] == '\r') << t;
            }
        }
    }
}

// Another save of the file at work: its lock is held (by another program: every open of it is refused).
TEST(Leftovers, TwoSavesOfOneFileAtOnce) {
    const Files live = {{kN0, files::marks::noteText(kTarget, kN1)}, {kN1, "the other save's new by"},
                        {kLock, "vantrel: a save of this file holds this lock\n"}};
    struct Run {
        const char* why;
        int heldFor;  // refused opens of the lock; -1: it never lets go
        bool saved;
    } runs[] = {{"it never ends: refused with the reason", -1, false}, {"it ends soon: waited for", 3, true}};
    for (const Run& run : runs) {
        HeadlessFileSystem fs;
        fs.files = live;
        fs.files[kTarget] = kOld;
        fs.held[kLock] = run.heldFor;
        const FileWriteResult r = files::saveFile(fs, kTarget, std::string_view(kNew));
        EXPECT_EQ(r.ok, run.saved) << run.why << ": " << r.reason;
        if (!run.saved) {
            EXPECT_EQ(files::cannotSaveMessage(kTarget, r),
                      "Cannot save \"C:\\out\\Pistol.ini\".\r\n\r\nAnother save of the file has not finished (it holds "
                      "\"C:\\out\\Pistol.ini.save.lock\"); try again when it has.");
            Files expected = live;
            expected[kTarget] = kOld;
            EXPECT_EQ(fs.files, expected) << run.why << ": the other save's files stay";
            EXPECT_EQ(fs.pauses.size(), std::size_t(files::kLockAttempts - 1)) << run.why;
        } else {
            EXPECT_EQ(fs.files.at(kTarget), kNew) << run.why;
            EXPECT_EQ(fs.pauses.size(), 3u) << run.why;
        }
    }
    // A load meanwhile reads the file as it is and takes nothing of the other save's.
    HeadlessFileSystem fs;
    fs.files = live;
    fs.files[kTarget] = kOld;
    fs.held[kLock] = -1;
    const FileReadResult r = files::readWholeFile(fs, kTarget, 1 << 20);
    EXPECT_EQ(r.bytes.view(), kOld);
    EXPECT_EQ(fs.files.size(), live.size() + 1);
}

TEST(Leftovers, ALockFileIsOursOnlyWhenItSaysSo) {
    struct Case {
        const char* why;
        std::string lock;
        bool stays;
    } cases[] = {
        {"left by a killed save: taken over and removed", "vantrel: a save of this file holds this lock\n", false},
        {"somebody's own file of that name: never taken or removed", "my lock notes", true},
    };
    for (const Case& c : cases) {
        HeadlessFileSystem fs;
        fs.files[kTarget] = kOld;
        fs.files[kLock] = c.lock;
        ASSERT_TRUE(files::saveFile(fs, kTarget, std::string_view(kNew)).ok) << c.why;
        EXPECT_EQ(fs.files.at(kTarget), kNew) << c.why;
        EXPECT_EQ(fs.files.count(kLock), c.stays ? 1u : 0u) << c.why;
        if (c.stays) {
            EXPECT_EQ(fs.files.at(kLock), c.lock) << c.why;
        }
    }
}

// A restored backup that cannot be removed stops the save: were it left, the next load would write the old
// bytes back over the new save.
TEST(Leftovers, ARestoredBackupThatCannotBeRemovedStopsTheSave) {
    HeadlessFileSystem fs;
    fs.files = inPlaceLeftovers();
    fs.files[kTarget] = kHalf;
    fs.linkCounts[kTarget] = 2;
    fs.failure = [](const std::string& call, const std::string& path) {
        return call == "remove" && path == kN2 ? FileError{FileErrorKind::AccessDenied, "Access is denied."} : FileError{};
    };
    const FileWriteResult r = files::saveFile(fs, kTarget, std::string_view("newer"));
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.reason.find("Access is denied."), std::string::npos) << r.reason;
    EXPECT_EQ(fs.files.at(kTarget), kOld) << "written back, and not saved over";
    EXPECT_EQ(fs.files.count(kN2), 1u);
}

// A backup that cannot be written back stays, and the save refuses rather than leave it to be written back
// later over what it saves.
TEST(Leftovers, ABackupThatCannotBeWrittenBackStopsTheSave) {
    HeadlessFileSystem fs;
    fs.files = inPlaceLeftovers();
    fs.files[kTarget] = kHalf;
    fs.linkCounts[kTarget] = 2;
    int opens = 0;
    fs.failure = [&](const std::string& call, const std::string& path) {
        // The save's own look at the file may open it; the write back may not.
        return call == "write" && path == kTarget && opens++ > 0 ? FileError{FileErrorKind::Other, "Locked."} : FileError{};
    };
    const Files before = fs.files;
    const FileWriteResult r = files::saveFile(fs, kTarget, std::string_view("newer"));
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.reason.find("cannot be put back"), std::string::npos) << r.reason;
    EXPECT_EQ(fs.files, before) << "everything stays for the next try";
}

// An in-place save whose copy fails and whose restore fails too keeps the backup (and the new file and the note)
// and names it; the next load then puts the old bytes back.
TEST(Leftovers, AnInPlaceSaveWhoseRestoreFailsKeepsTheBackupAndNamesIt) {
    HeadlessFileSystem fs;
    fs.files[kTarget] = kOld;
    fs.linkCounts[kTarget] = 2;
    int opens = 0;
    fs.failure = [&](const std::string& call, const std::string& path) {
        // The first open looks at the file; the copy into it and the restore are refused.
        return call == "write" && path == kTarget && opens++ > 0 ? FileError{FileErrorKind::Other, "Locked."} : FileError{};
    };
    const FileWriteResult r = files::saveFile(fs, kTarget, std::string_view(kNew));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.reason, "Locked.\r\nThe old content is kept in \"" + kN2 + "\".");
    EXPECT_EQ(fs.files.at(kN2), backupOf(kTarget, kOld, kN1));
    fs.failure = nullptr;
    fs.files[kTarget] = kHalf;  // as if the copy had gone half-way
    const FileReadResult back = files::readWholeFile(fs, kTarget, 1 << 20);
    EXPECT_EQ(back.bytes.view(), kOld);
    EXPECT_EQ(fs.files.size(), 1u);
}

}  // namespace
