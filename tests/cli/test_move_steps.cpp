// The move on the in-memory disk: stopped at each of its writes (the write fails, or the run ends
// there as a kill would end it), then run again, its tree and index compared with those of a move
// never stopped; and what it does with each kind of folder it finds in its target's place.
#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>

#include "cli/move.h"
#include "platform/headless/headless_files.h"

using namespace vantrel;
using platform::FileError;
using platform::FileErrorKind;

namespace {

// The index as it stands before a move. The tests compare the whole text with this, or with this
// plus one include line, so a half-written index matches neither.
const std::string kIndex = "// Devices of the main module\nIncludeFile = Base.rte/Devices/Shells.ini\n";
// The length 16 is given because the literal holds NUL bytes: built from the bare pointer, the
// string would end at the first of them. With the four bytes appended the image is 20 bytes long.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + "\x01\x02\x03\xff";

// A game folder "g" with a module as the game ships them: an index with comments, an item in a
// subfolder with its image, sound and script, a private script, TABs and an 8-bit letter.
platform::headless::HeadlessFileSystem gameDisk() {
    // Each call builds a fresh disk, so a test may spoil its own without touching another's.
    // Folders are listed apart from files, which lets Empty exist with nothing in it and show that
    // a move carries empty folders too.
    platform::headless::HeadlessFileSystem d;
    d.folders = {"g", "g/Base.rte", "g/Arms.rte", "g/Arms.rte/Gun", "g/Arms.rte/Empty"};
    // Each text has a near miss beside the real reference: a commented-out include line that must
    // add nothing to the index, BigArms.rte that only ends like the module's name, and "Arms.rte"
    // without a slash, which is reported and not rewritten.
    d.files = {
        {"g/Base.rte/Devices.ini", kIndex},
        {"g/Arms.rte/Index.ini", "DataModule\n\tModuleName = Arms\n\tDescription = Caf\xe9 arms\n"
                                 "// IncludeFile = Arms.rte/Old.ini\nIncludeFile = Arms.rte/Gun/Gun.ini\n"},
        {"g/Arms.rte/Gun/Gun.ini", "AddDevice = HDFirearm\n\tPresetName = Gun\n\tSpriteFile = ContentFile\n"
                                   "\t\tFilePath = Arms.rte/Gun/Gun.png\n\tScriptPath = Arms.rte/Gun/Gun.lua\n"
                                   "\tSound = BigArms.rte/Boom.wav\n"},
        {"g/Arms.rte/Gun/Gun.lua", "dofile(\"Arms.rte/Gun/Lib.lua\")\nlocal m = \"Arms.rte\"\n"},
        {"g/Arms.rte/Gun/Gun.png", kPng},
        {"g/Arms.rte/Gun/Fire.wav", std::string("RIFF\x24\0\0\0WAVE", 12)},
    };
    // Modes and times are no part of what tree() compares, so the first test of the sweep asks for
    // these entries by their new paths.
    d.modes = {{"g/Arms.rte/Gun/Gun.lua", 0600}, {"g/Arms.rte/Gun", 0700}};
    d.times = {{"g/Arms.rte/Gun/Gun.png", 1234567}};
    return d;
}

// Every write of the disk below it counted; the `failAt`-th fails, or ends the run by a throw.
class StopAt : public platform::FileSystem {
public:
    // failAt counts from 0, and -1 stops nothing, since the counter starts at 0 and goes up. The
    // disk is held by reference and must outlive this object; the tests look at it after the run
    // has been stopped.
    StopAt(platform::FileSystem& d, int failAt, bool kill) : d_(d), failAt_(failAt), kill_(kill) {}
    // Read after an unstopped run, this is the number of stopping places to try. It is a plain int
    // with no guard against calls from several threads.
    int writes = 0;

    platform::PathFacts facts(const std::string& p) override { return d_.facts(p); }
    std::unique_ptr<platform::OpenFile> open(const std::string& p, platform::FileAccess a, platform::FileShare s,
                                             platform::FileCreation c, FileError& e) override {
        // Only opening for writing counts; reads pass through. What is then written through the
        // returned file is not counted, as that object comes straight from the disk below. The
        // assignment inside the condition also hands the error to the caller.
        if (a == platform::FileAccess::Write && (e = stop())) return nullptr;
        return d_.open(p, a, s, c, e);
    }
    // The disk's move is the argument of or_, so it has run before the stop is considered. At this
    // write the new file is already in its place when the caller hears of a failure or the run
    // ends, while the other counted calls stop before they touch the disk.
    FileError moveReplacing(const std::string& f, const std::string& t) override { return or_(d_.moveReplacing(f, t)); }
    FileError replaceKeeping(const std::string& f, const std::string& t) override {
        if (FileError e = stop()) return e;
        return d_.replaceKeeping(f, t);
    }
    // Setting attributes, removing a single file and keeping times change the disk but are not
    // counted, so the sweep has no stop at them.
    FileError setAttributes(const std::string& p, const platform::PathFacts& l) override { return d_.setAttributes(p, l); }
    FileError remove(const std::string& p) override { return d_.remove(p); }
    bool linkToNothing(const std::string& p, std::string& t) override { return d_.linkToNothing(p, t); }
    void saveStarts() override { d_.saveStarts(); }
    bool stopAsked() override { return d_.stopAsked(); }
    void saveEnds() override { d_.saveEnds(); }
    std::vector<std::string> systemFolders() override { return d_.systemFolders(); }
    std::string reasonFor(FileErrorKind k) override { return d_.reasonFor(k); }
    void pause(int ms) override { d_.pause(ms); }
    FileError listFolder(const std::string& p, bool f, std::vector<platform::FolderEntry>& e) override {
        return d_.listFolder(p, f, e);
    }
    FileError makeFolder(const std::string& p, std::uint32_t m) override {
        if (FileError e = stop()) return e;
        return d_.makeFolder(p, m);
    }
    FileError renameFolder(const std::string& f, const std::string& t) override {
        if (FileError e = stop()) return e;
        return d_.renameFolder(f, t);
    }
    FileError removeTree(const std::string& p, std::string& at) override {
        // The comma first names the whole tree as the place of the failure, then returns the
        // error; the caller gets a path even though nothing was removed.
        if (FileError e = stop()) return at = p, e;
        return d_.removeTree(p, at);
    }
    FileError copyFile(const std::string& f, const std::string& t) override {
        if (FileError e = stop()) return e;
        return d_.copyFile(f, t);
    }
    FileError keepTimes(const std::string& l, const std::string& p) override { return d_.keepTimes(l, p); }
    FileError identity(const std::string& p, bool f, platform::FileIdentity& id) override { return d_.identity(p, f, id); }
    std::unique_ptr<platform::FolderLock> lockFolder(const std::string& f, const std::string& h,
                                                     const std::function<void(const std::string&)>& w,
                                                     FileError& e) override {
        // Taking the lock is not counted either, so every stop falls on the move's own work.
        return d_.lockFolder(f, h, w, e);
    }

private:
    FileError stop() {
        // The counter goes up even when the call fails, so exactly one call is hit: with failAt 2,
        // calls 0 and 1 pass, the third fails and the fourth passes again. That lets a failed move
        // undo its work through this same object.
        if (writes++ != failAt_) return {};
        // The exception passes up to move(), which catches this type. Until then the stack
        // unwinds, so destructors on the way still run.
        if (kill_) throw std::runtime_error("killed");
        return {FileErrorKind::DiskFull, "There is not enough space on the disk."};
    }
    FileError or_(FileError done) {
        // A stop takes the place of the disk's own result, which is returned only when this write
        // is not the chosen one.
        if (FileError e = stop()) return e;
        return done;
    }
    platform::FileSystem& d_;
    int failAt_;
    bool kill_;
};

struct Moved {
    // 0 is a finished move, 1 a refused or failed one, and -1 a run ended by the throw.
    int rc = -1;
    std::string out, err;
};

// Takes the file over: it is closed here and must not be used afterwards. The text is appended by
// length, so NUL bytes in the output are kept for the checks.
std::string drain(std::FILE* f) {
    std::rewind(f);
    std::string s;
    char b[4096];
    for (std::size_t n; (n = std::fread(b, 1, sizeof b, f)) > 0;) s.append(b, n);
    std::fclose(f);
    return s;
}

// Runs one move of Arms.rte in the folder "g", the names gameDisk() uses. It takes any file
// system, so the same call serves a stopped run through StopAt and an undisturbed one straight on
// the disk.
Moved move(platform::FileSystem& fs, bool removeSource, bool dryRun = false) {
    cli::MoveOptions o;
    o.module = "Arms.rte";
    o.game = "g";
    o.removeSource = removeSource;
    o.dryRun = dryRun;
    cli::MoveHost h;
    h.fs = &fs;
    h.helpers = 0;
    h.out = std::tmpfile();
    h.err = std::tmpfile();
    Moved r;
    // Only the type that StopAt throws is caught; an exception of an unrelated type goes on to the
    // test framework and fails the test. The output is drained in both cases, so a killed run
    // still shows what it had said.
    try {
        r.rc = cli::runMove("vantrel-cli", o, h);
    } catch (const std::runtime_error&) {
        r.rc = -1;  // killed there
    }
    r.out = drain(h.out);
    r.err = drain(h.err);
    return r;
}

using Tree = std::pair<std::map<std::string, std::string>, std::set<std::string>>;
// Copies both containers, so the result is a snapshot that later changes to the disk leave alone.
Tree tree(const platform::headless::HeadlessFileSystem& d) { return {d.files, d.folders}; }

TEST(MoveSteps, AMoveStoppedAtEachWriteIsFinishedByTheNextRun) {
    auto whole = gameDisk();
    // This run is never stopped. It gives both the tree that every later run must end with and the
    // number of writes to stop at.
    StopAt counting(whole, -1, false);
    const Moved done = move(counting, true);
    ASSERT_EQ(done.rc, 0) << done.err;
    const Tree expected = tree(whole);
    // Keeps the sweep from passing by trying next to nothing, should the move's writes stop
    // reaching the counter.
    ASSERT_GT(counting.writes, 8);
    EXPECT_EQ(whole.files.count("g/Arms.rte/Index.ini"), 0u);
    EXPECT_EQ(whole.modes["g/Base.rte/Devices/Arms.rte/Gun/Gun.lua"], 0600u) << "a private script stays private";
    EXPECT_EQ(whole.modes["g/Base.rte/Devices/Arms.rte/Gun"], 0700u);
    EXPECT_EQ(whole.times["g/Base.rte/Devices/Arms.rte/Gun/Gun.png"], 1234567);
    // Every write is tried twice, once as an error the move can answer and once as a sudden end,
    // each time on a new disk.
    for (const bool kill : {false, true})
        for (int k = 0; k < counting.writes; ++k) {
            auto d = gameDisk();
            const Tree original = tree(d);
            StopAt stopping(d, k, kill);
            const Moved stopped = move(stopping, true);
            const std::string at = (kill ? "killed at write " : "failed at write ") + std::to_string(k);
            // A failure after the source is gone (its removal folder's last part) leaves only what the next run clears.
            if (stopped.rc == 0) {
                EXPECT_EQ(d.files.count("g/Arms.rte/Index.ini"), 0u) << at;
            }
            const std::string index = d.files["g/Base.rte/Devices.ini"];
            // The index is either wholly old or wholly new at every stop, even after a kill, so a
            // game started at that moment never reads part of one.
            EXPECT_TRUE(index == kIndex || index == expected.first.at("g/Base.rte/Devices.ini")) << at << "\n" << index;
            // A move that failed before the index changed must have put everything back, its own
            // temporary folders included. A killed run gets no chance to undo, so it is left out
            // here and judged by the next run.
            if (!kill && index == kIndex) {
                EXPECT_EQ(tree(d), original) << at << ": a failed move left something";
            }
            for (const auto& [f, bytes] : original.first)
                if (d.files.count(f) && f.rfind("g/Arms.rte/", 0) == 0) {
                    // What is still in the source has its old bytes. The count() before this
                    // matters: operator[] on a missing name would add an empty file and spoil the
                    // tree comparison below.
                    EXPECT_EQ(d.files[f], bytes) << at << ": " << f;
                }
            if (!kill && stopped.rc != 0) {
                EXPECT_NE(stopped.err.find("vantrel-cli: "), std::string::npos) << at << ": no word";
            }
            // The second run goes straight to the disk, with no stops. It has to succeed from
            // every state, including the one where the first run had already finished.
            const Moved again = move(d, true);
            EXPECT_EQ(again.rc, 0) << at << ": " << again.err;
            EXPECT_EQ(tree(d), expected) << at << ": the next run did not finish the work\n" << again.out << again.err;
        }
}

TEST(MoveSteps, ReferencesToTheModuleAreRewrittenAndTheModuleAloneIsNamed) {
    auto d = gameDisk();
    const Moved r = move(d, false);
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(d.files["g/Base.rte/Devices/Arms.rte/Gun/Gun.ini"],
              "AddDevice = HDFirearm\n\tPresetName = Gun\n\tSpriteFile = ContentFile\n"
              "\t\tFilePath = Base.rte/Devices/Arms.rte/Gun/Gun.png\n"
              "\tScriptPath = Base.rte/Devices/Arms.rte/Gun/Gun.lua\n\tSound = BigArms.rte/Boom.wav\n");
    // The module's index has two include lines, but one is commented out, so just one is added,
    // after the untouched old text.
    EXPECT_EQ(d.files["g/Base.rte/Devices.ini"], kIndex + "IncludeFile = Base.rte/Devices/Arms.rte/Gun/Gun.ini\n");
    EXPECT_NE(r.err.find("g/Arms.rte/Gun/Gun.lua:2: \"Arms.rte\" names the module alone"), std::string::npos) << r.err;
    EXPECT_TRUE(d.folders.count("g/Base.rte/Devices/Arms.rte/Empty"));
}

// What is in the target's place before a move with --remove-source: only the move's own complete
// work lets it go on; anything else is refused and nothing is removed.
TEST(MoveSteps, OnlyTheMovesOwnWorkInTheTargetsPlaceLetsTheSourceGo) {
    // The lambdas below hold this by reference; it lives until the test ends, longer than they do.
    const std::string t = "g/Base.rte/Devices/Arms.rte/";
    struct Case {
        const char* name;
        std::function<void(platform::headless::HeadlessFileSystem&)> spoil;  // after a complete move without removal
        int rc;
        const char* says;  // on standard error, or on standard output when rc is 0
    };
    // Each entry changes one thing after a complete copy. The edited source image keeps its size
    // and its recorded time, so only a comparison of the bytes can find it. The refusals fall into
    // two kinds: a target that is not the move's work, and a source that no longer matches its
    // copy.
    const std::vector<Case> cases = {
        {"the move's work", [](auto&) {}, 0, "removed Arms.rte"},
        {"a plain copy of the module",
         [&](auto& d) { d.files.erase(t + ".vantrel-move"); }, 1, "holds something else"},
        {"the same names, one of another size", [&](auto& d) { d.files[t + "Gun/Gun.png"] += "x"; }, 1,
         "holds something else already: refused (a move's copy of Arms.rte, but Gun/Gun.png is not as the move wrote it)"},
        {"an extra file", [&](auto& d) { d.files[t + "Gun/Extra.png"] = kPng; }, 1, "but Gun/Extra.png is not as"},
        {"a file missing from the copy", [&](auto& d) { d.files.erase(t + "Gun/Fire.wav"); }, 1, "but Gun/Fire.wav is not as"},
        {"another module's mark",
         [&](auto& d) {
             std::string& m = d.files[t + ".vantrel-move"];
             // Both names are 15 characters long, so the mark keeps its size and differs in the
             // module alone. If the mark's wording changed, find() would give npos and replace()
             // would throw, so the case cannot pass unnoticed.
             m.replace(m.find("module Arms.rte"), 15, "module Guns.rte");
         },
         1, "holds something else"},
        {"a source definition edited since",
         [](auto& d) { d.files["g/Arms.rte/Gun/Gun.ini"] += "\tMass = 3\n"; }, 1, "Gun.ini: differs from its moved copy"},
        {"a source image of the same size edited since",
         [](auto& d) { d.files["g/Arms.rte/Gun/Gun.png"].back() = 'x'; }, 1, "Gun.png: differs from its moved copy"},
        {"a file added to the source since", [](auto& d) { d.files["g/Arms.rte/New.ini"] = "A = 1\n"; }, 1,
         "New.ini: differs from its moved copy"},
        {"a source subfolder that gives nothing up", [](auto& d) { d.readOnly.insert("g/Arms.rte/Gun"); }, 1,
         "cannot remove it"},
    };
    for (const Case& c : cases) {
        auto d = gameDisk();
        ASSERT_EQ(move(d, false).rc, 0) << c.name;
        c.spoil(d);
        // Taken after the spoiling, so a source edited since the copy must keep that edit, not its
        // first text.
        const auto sourceBefore = d.files;
        const Moved r = move(d, true);
        EXPECT_EQ(r.rc, c.rc) << c.name << ": " << r.err;
        EXPECT_NE((c.rc ? r.err : r.out).find(c.says), std::string::npos) << c.name << ": " << r.out << r.err;
        if (c.rc == 0) continue;
        EXPECT_EQ(r.out.find("removed"), std::string::npos) << c.name;
        // (A removal that stops half way has taken what it could, as rm -r does; the rest is back in place.)
        for (const auto& [f, bytes] : sourceBefore)
            if (f.rfind("g/Arms.rte/", 0) == 0 && (d.files.count(f) || !d.readOnly.count("g/Arms.rte/Gun"))) {
                // A missing file reads as empty here and so fails the check. Only the case with
                // the read-only subfolder skips missing files, since its removal may have taken
                // some before it stopped.
                EXPECT_EQ(d.files[f], bytes) << c.name << ": " << f;
            }
    }
}

// The late branches: the source gone but the index without its lines is not the move's to mend; a
// source that cannot be moved aside is a failure, not a success.
TEST(MoveSteps, TheLateBranchesRefuseOrFail) {
    {
        auto d = gameDisk();
        ASSERT_EQ(move(d, true).rc, 0);
        // Puts the old index back after a full move: the module is in its new place, the source is
        // gone and nothing includes it. The run must report this and leave the tree exactly as it
        // is.
        d.files["g/Base.rte/Devices.ini"] = kIndex;
        const auto before = tree(d);
        const Moved r = move(d, true);
        EXPECT_EQ(r.rc, 1);
        EXPECT_NE(r.err.find("but the index lacks its include lines"), std::string::npos) << r.err;
        EXPECT_EQ(tree(d), before);
    }
    {
        auto d = gameDisk();
        // The key is the source's path inside the removal folder, built with the same arguments
        // the move works with, so the failure falls on the step that takes the original away,
        // after the copy and the index are done.
        d.treeFails[game::moveNames("g", game::Category::Devices, "Arms.rte", {}).removal + "/Arms.rte"] =
            "Device or resource busy";
        const Moved r = move(d, true);
        EXPECT_EQ(r.rc, 1);
        EXPECT_NE(r.err.find("moved, but the original cannot be removed: Device or resource busy"), std::string::npos)
            << r.err;
        EXPECT_EQ(r.out.find("removed Arms.rte"), std::string::npos);
        EXPECT_TRUE(d.files.count("g/Base.rte/Devices/Arms.rte/Gun/Gun.ini"));
        // Both copies exist after this failure: the new one is in use and the original has not
        // been lost.
        EXPECT_TRUE(d.files.count("g/Arms.rte/Gun/Gun.ini"));
    }
}

// Leftovers of the move are told by their marks; a folder of the move's name without one is not its own.
TEST(MoveSteps, AFolderInTheMovesNameWithoutItsMarkIsLeftAlone) {
    auto d = gameDisk();
    const std::string temp = game::moveNames("g", game::Category::Devices, "Arms.rte", {}).temp;
    // The parent folder has to be entered by hand, because the fresh disk has no Devices folder.
    d.folders.insert("g/Base.rte/Devices");
    d.folders.insert(temp);
    d.files[temp + "/Mine.ini"] = "A = 1\n";
    // The folder bears the very name the move would use for its copy but holds no mark file, so
    // the run must refuse it instead of clearing it as a leftover.
    const Moved r = move(d, false);
    EXPECT_EQ(r.rc, 1);
    EXPECT_NE(r.err.find("holds something else, not a move's copy"), std::string::npos) << r.err;
    EXPECT_EQ(d.files[temp + "/Mine.ini"], "A = 1\n");
}

TEST(MoveSteps, AnIndexThatIsNoFileOrHoldsWhatTheGameStopsAtIsRefused) {
    struct Case {
        const char* name;
        std::function<void(platform::headless::HeadlessFileSystem&)> spoil;
        const char* says;
    };
    // The first two entries erase the file before they add a folder or device of the same path, so
    // that the path is one kind of thing only. The strings with NUL bytes are given their length,
    // 30 and 6, or they would be cut at the first NUL.
    const std::vector<Case> cases = {
        {"a folder", [](auto& d) { d.files.erase("g/Base.rte/Devices.ini"), d.folders.insert("g/Base.rte/Devices.ini"); },
         "cannot read the index: a folder, not a file"},
        {"a device", [](auto& d) { d.files.erase("g/Base.rte/Devices.ini"), d.devices.insert("g/Base.rte/Devices.ini"); },
         "cannot read the index: not a regular file"},
        {"NUL in the module's include line",
         [](auto& d) { d.files["g/Arms.rte/Index.ini"] += std::string("IncludeFile = Arms.rte/A\0.ini\n", 30); },
         "Index.ini: holds NUL bytes"},
        {"ESC bytes in the module's include line",
         [](auto& d) { d.files["g/Arms.rte/Index.ini"] += "IncludeFile = Arms.rte/\x1b\x1b\x1b\x1b\x1b\x1b\x1b\x1b\x1b.ini\n"; },
         "Index.ini: "},
        {"a UTF-16 module index",
         [](auto& d) { d.files["g/Arms.rte/Index.ini"] = std::string("\xff\xfeI\0n\0", 6); }, "UTF-16"},
        {"a byte-order mark", [](auto& d) { d.files["g/Arms.rte/Index.ini"] = "\xef\xbb\xbfIncludeFile = Arms.rte/Gun/Gun.ini\n"; },
         "byte-order mark"},
    };
    for (const Case& c : cases) {
        auto d = gameDisk();
        c.spoil(d);
        // Taken after the spoiling, so the comparison shows that the refused run itself wrote
        // nothing.
        const Tree before = tree(d);
        const Moved r = move(d, true);
        EXPECT_EQ(r.rc, 1) << c.name;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.name << ": " << r.err;
        // Checked for every case, though it bites in the one whose include line holds ESC bytes: a
        // message that quotes the line must not pass them on raw.
        EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << c.name << ": a control byte reaches the terminal";
        EXPECT_EQ(tree(d), before) << c.name;
    }
}

TEST(MoveSteps, ARunThatFindsTheLockHeldSaysWhoHoldsIt) {
    auto d = gameDisk();
    // The text stands for the holder's note, and the run must repeat it so that the user knows
    // what to wait for.
    d.locks["g"] = "the move of Guns.rte by process 42";
    const Moved r = move(d, true);
    EXPECT_EQ(r.rc, 1);
    EXPECT_NE(r.err.find("waiting for the move of Guns.rte by process 42"), std::string::npos) << r.err;
    // Without the lock the source must stay, even though its removal was asked for.
    EXPECT_TRUE(d.files.count("g/Arms.rte/Index.ini"));
}

TEST(MoveSteps, AStopRequestDuringTheCopyLeavesNothing) {
    auto d = gameDisk();
    const Tree before = tree(d);
    d.stopAfter = 1;  // the second file
    const Moved r = move(d, true);
    EXPECT_EQ(r.rc, 1);
    EXPECT_NE(r.err.find("stopped"), std::string::npos) << r.err;
    EXPECT_EQ(tree(d), before);
    // Every save that was begun must also have been ended, on the path where a stop cuts it short
    // as well.
    EXPECT_EQ(d.savesInFlight, 0);
}

}  // namespace

namespace {

// A stop request (Ctrl+C) at each point where the move asks for one, in the copy and in the index's
// save: everything is put back.
TEST(MoveSteps, AStopRequestAtEachQuestionPutsEverythingBack) {
    auto counting = gameDisk();
    // The limit is far above the number of questions in one move, so this run finishes and leaves
    // their count for the loop.
    counting.stopAfter = 1 << 30;  // counted, never yes
    ASSERT_EQ(move(counting, true).rc, 0);
    ASSERT_GT(counting.stopQuestions, 4);
    for (int k = 0; k < counting.stopQuestions; ++k) {
        auto d = gameDisk();
        const Tree before = tree(d);
        d.stopAfter = k;
        const Moved r = move(d, true);
        // Each stop must give failure and the untouched tree. So the move may ask only while it
        // can still undo everything: a question put after the source is gone for good would fail
        // here.
        EXPECT_EQ(r.rc, 1) << k;
        EXPECT_EQ(tree(d), before) << "stopped at question " << k << ": " << r.err;
        EXPECT_EQ(d.savesInFlight, 0) << k;
    }
}

TEST(MoveSteps, WhatCannotBeListedOrLookedAtIsNamedItself) {
    auto d = gameDisk();
    d.unlistable.insert("g/Arms.rte/Gun");
    const Moved r = move(d, false);
    EXPECT_EQ(r.rc, 1);
    EXPECT_NE(r.err.find("vantrel-cli: g/Arms.rte/Gun: cannot list it: Access is denied."), std::string::npos) << r.err;
    auto e = gameDisk();
    // Here the failure is set on a single file and not on a folder, and the message must name that
    // file, not the module or the folder it lies in.
    e.treeFails["g/Arms.rte/Gun/Gun.png"] = "Permission denied";
    const Moved s = move(e, false);
    EXPECT_NE(s.err.find("g/Arms.rte/Gun/Gun.png: cannot look at it: Permission denied"), std::string::npos) << s.err;
}

// A dry run writes nothing and removes nothing: not what an earlier run left, not a lock's note.
TEST(MoveSteps, ADryRunTouchesNothing) {
    auto d = gameDisk();
    const std::string removal = game::moveNames("g", game::Category::Devices, "Arms.rte", {}).removal;
    d.folders.insert(removal);
    d.folders.insert(removal + "/Arms.rte");
    // A leftover with a complete mark of this module, which makes it the move's own; a dry run
    // must leave even that in place.
    d.files[removal + "/.vantrel-move"] = "vantrel move mark 1\nmodule Arms.rte\ncomplete\n";
    d.files[removal + "/Arms.rte/Old.ini"] = "A = 1\n";
    // The length keeps the text after the NUL. Both lines name the module, so a diff would have
    // something to show if the file were taken for a definition.
    d.files["g/Arms.rte/Bin.ini"] = std::string("A = Arms.rte/a.png\n\0B = Arms.rte/b.png\n", 38);
    const Tree before = tree(d);
    // Removal is asked for together with the dry run, which must win: success is reported and the
    // tree stays the same.
    const Moved r = move(d, true, true);
    EXPECT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(tree(d), before);
    EXPECT_NE(r.out.find("+++ Base.rte/Devices/Arms.rte/Gun/Gun.ini\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("with patch -p0"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("# g/Arms.rte/Bin.ini: holds NUL bytes, not a definition; copied as it is\n"), std::string::npos);
    // A diff would have its first hunk right after the file's heading; the note about the copied
    // file may name Bin.ini, but no hunk may follow it.
    EXPECT_EQ(r.out.find("Bin.ini\n@@"), std::string::npos) << "a diff of a file with NUL bytes";
}

}  // namespace
