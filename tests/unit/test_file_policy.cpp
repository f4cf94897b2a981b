// The file policies on the in-memory disk: what a read gives for each kind of path, how a save
// replaces a file or leaves it alone, and where a system program is found.
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "platform/headless/headless_files.h"
#include "files/file_policy.h"

using namespace vantrel;
using namespace vantrel::platform;
using headless::HeadlessFileSystem;

namespace {

using Status = FileReadResult::Status;
// The tests compare reasons as whole strings, so the in-memory disk must report a held file in
// exactly these words. The held cases below set no text of their own.
const std::string kHeld = "The process cannot access the file because it is being used by another process.";
const std::string kDenied = "Access is denied.";

// Only a missing or unfit path is NotAFile, and it carries no reason. A file that is there but
// can't be read is Failed, with the disk's reason passed on unchanged.
TEST(ReadWholeFile, EachKindOfPath) {
    struct Case {
        const char* why;
        std::string path;
        // Runs on a fresh disk before the read. The device-name case plants an "Invalid handle."
        // error on its path: had the read asked the disk, the status would be Failed with that
        // text instead of NotAFile with none.
        std::function<void(HeadlessFileSystem&)> arrange;
        Status status;
        std::string bytes, reason;
    } cases[] = {
        {"a file, NULs and all", "C:\\m\\a.ini",
         [](auto& fs) { fs.files["C:\\m\\a.ini"] = std::string("A\0\r\nB", 5); }, Status::Ok,
         std::string("A\0\r\nB", 5), ""},
        {"an empty file", "C:\\m\\e.ini", [](auto& fs) { fs.files["C:\\m\\e.ini"]; }, Status::Ok, "", ""},
        {"no such file", "C:\\m\\none.ini", [](auto&) {}, Status::NotAFile, "", ""},
        {"no such folder", "C:\\gone\\a.ini", [](auto& fs) { fs.missingFolders.insert("C:\\gone"); }, Status::NotAFile,
         "", ""},
        {"a folder", "C:\\m", [](auto& fs) { fs.folders.insert("C:\\m"); }, Status::NotAFile, "", ""},
        {"a device", "C:\\m\\x", [](auto& fs) { fs.devices.insert("C:\\m\\x"); }, Status::NotAFile, "", ""},
        {"a device name, never asked about", "C:\\m\\Con.ini",
         [](auto& fs) { fs.unreadable["C:\\m\\Con.ini"] = "Invalid handle."; }, Status::NotAFile, "", ""},
        {"an empty path", "", [](auto&) {}, Status::NotAFile, "", ""},
        {"held by another program", "C:\\m\\h.ini",
         [](auto& fs) {
             fs.files["C:\\m\\h.ini"] = "x";
             // A count of -1 is a hold that never ends. A positive count, as in the save cases, is
             // used up by that many tries.
             fs.held["C:\\m\\h.ini"] = -1;
         },
         Status::Failed, "", kHeld},
        {"refused", "C:\\m\\u.ini", [](auto& fs) { fs.unreadable["C:\\m\\u.ini"] = "Denied here."; }, Status::Failed,
         "", "Denied here."},
    };
    for (const auto& c : cases) {
        HeadlessFileSystem fs;
        c.arrange(fs);
        // The limit of 100 is above the largest file in the table, which has 5 bytes, so TooLarge
        // can't hide another status.
        const FileReadResult r = files::readWholeFile(fs, c.path, 100);
        EXPECT_EQ(r.status, c.status) << c.why;
        // The expected text is built with an explicit length of 5 (A, NUL, CR, LF, B). Without it
        // the string would end at the NUL and the comparison would cover one byte.
        EXPECT_EQ(r.bytes.view(), c.bytes) << c.why;
        EXPECT_EQ(r.reason, c.reason) << c.why;
    }
}

// The limit is inclusive: 11 bytes pass a limit of 11 and fail a limit of 10. A refused file still
// reports its real size, so a caller can say how big it was, but hands over no bytes.
TEST(ReadWholeFile, AFileAboveTheLimitIsNotRead) {
    HeadlessFileSystem fs;
    fs.files["C:\\big.ini"] = std::string(11, 'x');
    EXPECT_EQ(files::readWholeFile(fs, "C:\\big.ini", 11).status, Status::Ok);
    const FileReadResult r = files::readWholeFile(fs, "C:\\big.ini", 10);
    EXPECT_EQ(r.status, Status::TooLarge);
    EXPECT_EQ(r.size, 11u);
    EXPECT_TRUE(r.bytes.empty());
}

// Every save case starts from the same disk: C:\out holds old.ini with kOld.
const std::string kOld = "old bytes, longer than the new ones";
const std::string kTarget = "C:\\out\\old.ini";

struct SaveCase {
    const char* why;
    std::string path;
    std::function<void(HeadlessFileSystem&)> arrange;
    bool ok;
    std::string reason;
    // The waits in milliseconds, in order, that the save asked of the disk. An empty list also
    // means something: the save must not have waited for an error that waiting can't cure.
    std::vector<int> pauses;
};

// The save comes in as a function, so one case can be run through both forms of saveFile under the
// same checks. The disk is made here, so two runs of a case share nothing.
void checkSave(const SaveCase& c, const std::function<FileWriteResult(HeadlessFileSystem&)>& save) {
    HeadlessFileSystem fs;
    fs.files[kTarget] = kOld;
    c.arrange(fs);
    // Taken after arrange, so files the case itself puts there count as the state a failed save
    // must keep.
    const auto before = fs.files;
    const FileWriteResult r = save(fs);
    EXPECT_EQ(r.ok, c.ok) << c.why;
    EXPECT_EQ(r.reason, c.reason) << c.why;
    EXPECT_EQ(fs.pauses, c.pauses) << c.why;
    // Holds for failed and successful saves alike. As the target must exist after a success, it
    // may not be in the created list either: a new file has to be written under another name and
    // moved into place.
    for (const std::string& t : fs.created) EXPECT_EQ(fs.files.count(t), 0u) << c.why << ": " << t << " left behind";
    if (c.ok) {
        EXPECT_EQ(fs.files[c.path], "new\r\n") << c.why;
    } else {
        // The whole map is compared, not just the target, so a stray extra file fails the case
        // too.
        EXPECT_EQ(fs.files, before) << c.why << ": a failed save changes nothing";
    }
}

TEST(SaveFile, ReplacesOrLeavesTheFileAsItWas) {
    // The parentheses matter: this is kHeldFileAttempts copies of the pause, while braces would
    // ask for a list of two numbers. A save that never gets through pauses once for each attempt.
    const std::vector<int> tenPauses(files::kHeldFileAttempts, files::kHeldFilePauseMs);
    // Only a held file is worth retrying. A hold of 3 costs three pauses of 50 ms and then
    // succeeds, and a hold met at the replace is waited out likewise. Read-only, refused, full
    // disk and the rest fail at once with no pause. The full disk has 2 bytes free for the 5 of
    // "new\r\n".
    const SaveCase cases[] = {
        {"over a longer file", kTarget, [](auto&) {}, true, "", {}},
        {"a new file", "C:\\out\\new.ini", [](auto&) {}, true, "", {}},
        {"held for a moment", kTarget, [](auto& fs) { fs.held[kTarget] = 3; }, true, "", {50, 50, 50}},
        {"held for long", kTarget, [](auto& fs) { fs.held[kTarget] = -1; }, false, kHeld, tenPauses},
        {"held for a moment at the replace",
         kTarget,
         [](auto& fs) { fs.replaceHeld[kTarget] = 2; },
         true,
         "",
         {50, 50}},
        {"held for long at the replace", kTarget, [](auto& fs) { fs.replaceHeld[kTarget] = -1; }, false, kHeld,
         tenPauses},
        {"read-only", kTarget, [](auto& fs) { fs.readOnly.insert(kTarget); }, false, kDenied, {}},
        {"a folder", "C:\\out", [](auto& fs) { fs.folders.insert("C:\\out"); }, false, kDenied, {}},
        {"refused to write", kTarget, [](auto& fs) { fs.unwritable[kTarget] = "Refused."; }, false, "Refused.", {}},
        {"missing folder",
         "C:\\gone\\a.ini",
         [](auto& fs) { fs.missingFolders.insert("C:\\gone"); },
         false,
         "The system cannot find the path specified.",
         {}},
        {"full disk", kTarget, [](auto& fs) { fs.freeSpace = 2; }, false, "There is not enough space on the disk.", {}},
        {"the move fails",
         kTarget,
         [](auto& fs) { fs.moveFails[kTarget] = "Move refused."; },
         false,
         "Move refused.",
         {}},
        {"an empty path",
         "",
         [](auto&) {},
         false,
         "The filename, directory name, or volume label syntax is incorrect.",
         {}},
    };
    for (const auto& c : cases) {
        checkSave(c, [&](HeadlessFileSystem& fs) { return files::saveFile(fs, c.path, std::string_view("new\r\n")); });
        // The same 5 bytes in pieces: "ne", nothing, "w\r\n". The empty piece must report success,
        // or the && chain would stop there and the save would count as given up.
        checkSave(c, [&](HeadlessFileSystem& fs) {
            return files::saveFile(
                fs, c.path, [](const files::PieceWriter& write) { return write("ne") && write("") && write("w\r\n"); });
        });
    }
}

// A rewritten text comes as many small pieces; they reach the disk gathered into a few writes, a big
// piece among them whole, in their order.
TEST(SaveFile, SmallPiecesAreGatheredIntoFewWrites) {
    HeadlessFileSystem fs;
    fs.files[kTarget] = "old";
    const std::string big(3u << 20, 'B');
    std::string expected;
    const auto result = files::saveFile(fs, kTarget, [&](const files::PieceWriter& write) {
        for (int round = 0; round < 2; ++round) {
            for (int i = 0; i < 100000; ++i) {
                // A piece is 10 bytes: digit, tab, "Pistol", CR and LF. A round is therefore
                // 1,000,000 bytes in 100,000 calls, followed by one piece of 3 MB. The changing
                // digit makes pieces that swap places show up in the comparison.
                const std::string piece = std::to_string(i % 10) + "\tPistol\r\n";
                expected += piece;
                if (!write(piece)) return false;
            }
            expected += big;
            if (!write(big)) return false;
        }
        return true;
    });
    ASSERT_TRUE(result.ok) << result.reason;
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both strings on a mismatch, and
    // they are over 8 MB each.
    EXPECT_TRUE(fs.files[kTarget] == expected);
    EXPECT_LE(fs.writes, 8u);  // about 2 x 1 MB of small pieces, and the big ones
}

TEST(SaveFile, AWriterThatGivesUpChangesNothing) {
    // The expected reason is empty: the writer stopped by itself, so there is no disk error to
    // report.
    const SaveCase giveUp{"the writer gives up", kTarget, [](auto&) {}, false, "", {}};
    checkSave(giveUp, [](HeadlessFileSystem& fs) {
        // Hands over a piece first and then returns false, so the save has something to throw
        // away.
        return files::saveFile(fs, kTarget, [](const files::PieceWriter& write) { return write("half") && false; });
    });
    // A writer that goes on after a failed piece still fails the save with the disk's reason.
    const SaveCase ignores{"the writer ignores a failed piece",      kTarget, [](auto& fs) { fs.freeSpace = 3; }, false,
                           "There is not enough space on the disk.", {}};
    // With 3 bytes free, "four" can't fit. The writer drops both results and returns true, so the
    // save has to remember the failure itself and not rely on the writer's answer.
    checkSave(ignores, [](HeadlessFileSystem& fs) {
        return files::saveFile(fs, kTarget, [](const files::PieceWriter& write) {
            write("four");
            write("more");
            return true;
        });
    });
}

TEST(SaveFile, ADeviceNameChangesNothing) {
    for (const char* path : {"nul", "C:\\out\\CON", "C:\\out\\aux.ini", "prn.tar.gz", "C:com1", "lpt9 .txt"}) {
        HeadlessFileSystem fs;
        fs.files[kTarget] = kOld;
        const auto before = fs.files;
        const FileWriteResult r = files::saveFile(fs, path, std::string_view("new"));
        EXPECT_FALSE(r.ok) << path;
        EXPECT_TRUE(r.namesDevice) << path;
        // Not even the lock file, which an ordinary save creates first, so the name has to be
        // checked before anything is made on the disk.
        EXPECT_TRUE(fs.created.empty()) << path << ": no file is made";
        EXPECT_EQ(fs.files, before) << path;
        EXPECT_EQ(files::cannotSaveMessage(path, r),
                  "Cannot save \"" + std::string(path) + "\": it names a device, not a file.");
    }
    // A result without the device mark gives the other form of the message: the path, a blank
    // line, then the disk's reason.
    EXPECT_EQ(files::cannotSaveMessage("C:\\a.ini", {false, "Access is denied."}),
              "Cannot save \"C:\\a.ini\".\r\n\r\nAccess is denied.");
}

// What counts is the last part of the path, after a slash, backslash or drive colon, cut at its
// first dot, without trailing spaces and in any case. So "x/aux.a.b" is judged as "aux", while
// "C:\nul\a.ini" is judged as "a". The whole word must match: "com1" is a device, "com10" and
// "null" are not. A path starting with "\\.\" is one whatever its last part.
TEST(NamesDevice, OneRuleForEveryName) {
    struct Case {
        std::string path;
        bool device;
    } cases[] = {
        {"nul", true},
        {"NUL", true},
        {"C:\\x\\nul", true},
        {"nul.ini", true},
        {"x/aux.a.b", true},
        {"C:prn", true},
        {"con ", true},
        {"com1", true},
        {"LPT9.txt", true},
        {"conin$", true},
        {"\\\\.\\pipe\\p", true},
        {"com0", false},
        {"com10", false},
        {"lpt", false},
        {"null", false},
        {"nul_x.ini", false},
        {"C:\\nul\\a.ini", false},
        {"connect.ini", false},
        {"", false},
        {"C:\\x\\", false},
    };
    for (const auto& c : cases) EXPECT_EQ(files::namesDevice(c.path), c.device) << c.path;
}

// The mark is "~" for k = 0 and "~k" after that, and it overwrites the end of the name instead of
// being added. For k = 12, "Pistol.ini" loses its last three characters and becomes "Pistol.~12",
// still ten long. The folder or drive in front is kept, so the file lands beside the target. A
// path without a file name gives an empty string.
TEST(NameBeside, NamedAfterTheTargetAndNoLonger) {
    struct Case {
        std::string path;
        int k;
        std::string name;
    } cases[] = {
        {"C:\\out\\Pistol.ini", 0, "C:\\out\\Pistol.in~"},
        {"C:\\out\\Pistol.ini", 1, "C:\\out\\Pistol.i~1"},
        {"C:\\out\\Pistol.ini", 12, "C:\\out\\Pistol.~12"},
        {"Pistol.ini", 0, "Pistol.in~"},
        {"C:a", 0, "C:~"},
        {"C:a", 1, "C:~1"},     // a name shorter than the mark: the mark alone
        {"x\\b~", 0, "x\\~1"},  // never the target itself
        {"x\\~", 0, "x\\~1"},
        {"x\\~", 1, "x\\~2"},
        {"~1", 0, "~~"},
        {"~1", 1, "~2"},
        {"x\\", 0, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(files::nameBeside(c.path, c.k), c.name) << c.path << " " << c.k;
    // 255 characters is the longest name a Windows folder takes, so a mark added at the end would
    // make a name that can't be created.
    const std::string longest = "C:\\" + std::string(255, 'n');
    for (int k = 0; k < 100; ++k) EXPECT_EQ(files::nameBeside(longest, k).size(), longest.size()) << k;
    // A name the rule maps onto itself gets the next one: a hundred distinct names for each.
    for (const std::string name : {"~", "a~", "~1", "~~"}) {
        // The set drops duplicates, so a size of 100 proves the names distinct. When k meets the
        // name itself, later numbers must move up too: for "~", k = 0 gives "~1" and k = 1 gives
        // "~2", not "~1" again.
        std::set<std::string> names;
        for (int k = 0; k < 100; ++k) names.insert(files::nameBeside(name, k));
        EXPECT_EQ(names.size(), 100u) << name;
        EXPECT_EQ(names.count(name), 0u) << name;
        EXPECT_EQ(names.count(""), 0u) << name;
    }
}

// A file beside the target that no save marked as its own is somebody else's: the save's note and new
// file take the next free names, and it stays.
TEST(SaveFile, AnUnmarkedFileBesideIsPassedOver) {
    HeadlessFileSystem fs;
    fs.files[kTarget] = kOld;
    // This is the name nameBeside gives for old.ini at k = 0, so it is the first one the save
    // tries.
    fs.files["C:\\out\\old.in~"] = "somebody's own";
    EXPECT_TRUE(files::saveFile(fs, kTarget, std::string_view("new")).ok);
    EXPECT_EQ(fs.files[kTarget], "new");
    EXPECT_EQ(fs.files["C:\\out\\old.in~"], "somebody's own");
    // In order of creation: the lock, the note and the new bytes. With "old.in~" taken, the note
    // moves on to "old.i~1" and the new file to "old.i~2", which is the one moved over the target.
    EXPECT_EQ(fs.created, (std::vector<std::string>{kTarget + ".save.lock", "C:\\out\\old.i~1", "C:\\out\\old.i~2"}));
    EXPECT_EQ(fs.moves, (std::vector<std::string>{"C:\\out\\old.i~2 -> " + kTarget}));
    // The target and the stranger's file. The lock and the note are gone again.
    EXPECT_EQ(fs.files.size(), 2u);
}

TEST(SaveFile, KeepsWhatTheOldFileWas) {
    const std::string real = "C:\\real\\item.ini", link = "C:\\out\\link.ini";
    HeadlessFileSystem fs;
    fs.files[real] = kOld;
    // The save is given the link's path but has to work on the file behind it. A move onto the
    // link's own path would replace the link and leave the real file with its old bytes.
    fs.symlinks[link] = real;
    fs.hidden.insert(real);
    fs.system.insert(real);
    ASSERT_TRUE(files::saveFile(fs, link, std::string_view("through the link")).ok);
    EXPECT_EQ(fs.symlinks.at(link), real) << "the link stays a link";
    EXPECT_EQ(fs.files[real], "through the link");
    // The name is built from item.ini, not link.ini. It is "item.i~1" because the note takes
    // "item.in~" first.
    EXPECT_EQ(fs.moves, (std::vector<std::string>{"C:\\real\\item.i~1 -> " + real})) << "written beside the real file";
    // The new bytes arrive as a different file, so hidden and system must be carried over from the
    // old one.
    EXPECT_TRUE(fs.hidden.count(real) && fs.system.count(real)) << "the attributes stay";
}

// Moving a new file over one of the names would part it from the others, which would keep the old
// bytes. Such a file is therefore written where it is, with a backup made beside it first.
TEST(SaveFile, AFileWithSeveralNamesIsWrittenInPlace) {
    struct Case {
        const char* why;
        std::size_t freeSpace;
        bool ok;
        std::string after;
    } cases[] = {
        {"written", std::string::npos, true, "new\r\n"},
        {"the disk fills up: the old bytes come back", kOld.size() + 1, false, kOld},
    };
    for (const auto& c : cases) {
        HeadlessFileSystem fs;
        fs.files[kTarget] = kOld;
        fs.linkCounts[kTarget] = 2;
        fs.freeSpace = c.freeSpace;
        // In the failing case the text is 5 + 35 = 40 bytes against 36 free, so it can't fit. In
        // the good case nothing is added.
        const std::string longer = "new\r\n" + std::string(c.ok ? 0 : kOld.size(), 'x');
        // The conditional yields a temporary string, and the view into it is valid only until this
        // statement ends.
        const FileWriteResult r = files::saveFile(fs, kTarget, std::string_view(c.ok ? "new\r\n" : longer));
        EXPECT_EQ(r.ok, c.ok) << c.why;
        EXPECT_EQ(fs.files[kTarget], c.after) << c.why;
        EXPECT_TRUE(fs.moves.empty()) << c.why << ": the file itself keeps its place";
        if (c.ok) {
            EXPECT_EQ(fs.created, (std::vector<std::string>{kTarget + ".save.lock", "C:\\out\\old.in~", "C:\\out\\old.i~1",
                                                            "C:\\out\\old.i~2"}))
                << c.why << ": the lock, a note, the new bytes and the backup";
        }
        EXPECT_EQ(fs.files.size(), 1u) << c.why << ": nothing stays beside";
    }
}

// Memory running out in the producer half-way: the exception reaches the caller, and the disk is as it was
// (the file made beside goes; a file with several names gets its old bytes back and loses its backup).
TEST(SaveFile, AnExceptionFromTheWriterLeavesTheDiskAsItWas) {
    // One name takes the route that moves a new file into place, two names the route that writes
    // in place. Both must clean up when an exception passes through.
    for (std::uint32_t links : {1u, 2u}) {
        HeadlessFileSystem fs;
        fs.files[kTarget] = kOld;
        fs.linkCounts[kTarget] = links;
        const auto before = fs.files;
        EXPECT_THROW(files::saveFile(fs, kTarget,
                                     [](const files::PieceWriter& write) -> bool {
                                         // A piece goes out before the throw, so the save is
                                         // already under way and has something to undo.
                                         write("half of it");
                                         throw std::bad_alloc();
                                     }),
                     std::bad_alloc)
            << links;
        EXPECT_EQ(fs.files, before) << links << " name(s)";
    }
}

// The search tries system32, then the windows folder, and gives the full path or an empty string.
// A hit must be a file: the folder named tools.exe in system32 doesn't end the search, and the
// file in the windows folder is found. "system32\calc.exe" would exist below C:\windows, yet gives
// nothing because the name carries a folder.
TEST(FindSystemProgram, OnlyTheSystemFolders) {
    HeadlessFileSystem fs;
    // Naming the key is enough: operator[] adds an empty file, and the lookup only needs it to
    // exist.
    fs.files["C:\\windows\\notepad.exe"];
    fs.files["C:\\windows\\system32\\calc.exe"];
    fs.files["C:\\windows\\calc.exe"];
    fs.folders.insert("C:\\windows\\system32\\tools.exe");
    fs.files["C:\\windows\\tools.exe"];
    struct Case {
        std::string name, found;
    } cases[] = {
        {"notepad.exe", "C:\\windows\\notepad.exe"},
        {"calc.exe", "C:\\windows\\system32\\calc.exe"},  // the system folder comes first
        {"tools.exe", "C:\\windows\\tools.exe"},          // a folder of that name is no program
        {"missing.exe", ""},
        {"system32\\calc.exe", ""},  // a name with a folder of its own is never looked up
        {"C:calc.exe", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(files::findSystemProgram(fs, c.name), c.found) << c.name;
}

}  // namespace
