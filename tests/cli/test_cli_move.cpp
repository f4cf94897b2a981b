// The built vantrel-cli moving whole modules of a game folder like the game's own: with and without
// an Index.ini, refused where it would damage something, killed at each of its steps and run again,
// as a dry run whose diffs give the result, two at once on one index, on a disk that fills up, and
// with an index too large for its memory.
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>

#include "cli_game.h"
#include "game/move_plan.h"
#include "platform/posix/posix_file_system.h"

namespace {

using namespace cli_test;

// The text ends in a line feed, so the lines a move adds follow it directly and the tests can
// expect the index to be kIndex plus those lines.
const std::string kIndex = "// Devices of the main module\nIncludeFile = Base.rte/Devices/Shells.ini\n";
// The explicit length of 16 carries the string past its NUL bytes; without it the literal would
// end at the first one, after 8 bytes. The bytes appended after it are not text either, so a copy
// that went through a text conversion would show.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + "\x01\x02\x03\xff";

// A module as the game ships them: an item in a subfolder with its image, sound and script beside it.
void putModule(const fs::path& game, const std::string& m, bool withIndex) {
    auto put = [&](const std::string& rel, const std::string& bytes) { writeAll(game / rel, bytes); };
    // Of the four IncludeFile entries here only two are live: one stands in a line comment and one
    // in a block comment, and neither may reach the main index. The live Ammo line has a trailing
    // comment that has to be dropped from the added line. The byte \xe9 makes the file invalid as
    // UTF-8. Without an index the module gets a Gun.ini in its top folder instead, so both forms
    // hold seven files.
    if (withIndex)
        put(m + "/Index.ini", "DataModule\n\tModuleName = " + m + "\n\tIconFile = ContentFile\n\t\tFilePath = " + m +
                                  "/ModuleIcon.png\n\tDescription = Caf\xe9 arms\n// IncludeFile = " + m +
                                  "/Old/Old.ini\n/* IncludeFile = " + m + "/Gone.ini */\nIncludeFile = " + m +
                                  "/Gun/Gun.ini\nIncludeFile = " + m + "/Gun/Ammo.ini // the rounds\n");
    else
        put(m + "/Gun.ini", "AddDevice = HDFirearm\n\tPresetName = Gun\n\tFilePath = " + m + "/Gun/Gun.png\n");
    put(m + "/ModuleIcon.png", kPng);
    // CopyOf names something in Base.rte and has to stay as it is, while the two paths below it
    // start with the module's own folder and have to be rewritten.
    put(m + "/Gun/Gun.ini",
        "AddDevice = HDFirearm\n\tCopyOf = Base.rte/Door A\n\tSpriteFile = ContentFile\n\t\tFilePath = " + m +
            "/Gun/Gun.png\n\tScriptPath = " + m + "/Gun/Gun.lua\n");
    put(m + "/Gun/Ammo.ini", "AddAmmo = Round\n\tSound = " + m + "/Gun/Fire.wav\n");
    put(m + "/Gun/Gun.png", kPng);
    put(m + "/Gun/Fire.wav", std::string("RIFF\x24\0\0\0WAVE", 12));
    // Gun/Lib.lua is named here but not created, which gives the check after a move exactly one
    // reference that does not resolve.
    put(m + "/Gun/Gun.lua", "dofile(\"" + m + "/Gun/Lib.lua\")\nfunction Create(self)\nend\n");
}

const std::vector<std::string> kMove = {"move", "Arms.rte", "--devices"};

// A snapshot with the move's mark in its copy reduced to its first lines: the rest holds the source's
// times, which differ from one made game folder to the next.
std::map<std::string, std::string> withoutTimes(std::map<std::string, std::string> m) {
    for (auto& [f, bytes] : m)
        if (fs::path(f).filename() == ".vantrel-move") bytes = bytes.substr(0, bytes.find("\nD ") + 1);
    return m;
}

TEST_F(Game, MovesAModuleWithAndWithoutItsIndex) {
    struct Case {
        bool withIndex;
        std::string lines;  // added to the index
    };
    for (const Case& c : {Case{true,
                               "IncludeFile = Base.rte/Devices/Arms.rte/Gun/Gun.ini\n"
                               "IncludeFile = Base.rte/Devices/Arms.rte/Gun/Ammo.ini\n"},
                          Case{false, "IncludeFile = Base.rte/Devices/Arms.rte/Gun.ini\n"}}) {
        fs::remove_all(dir_);
        put("Base.rte/Devices.ini", kIndex);
        putModule(dir_, "Arms.rte", c.withIndex);
        fs::last_write_time(at("Arms.rte/Gun/Gun.png"), fs::file_time_type::clock::now() - std::chrono::hours(50));
        const auto original = snapshot();
        const Outcome r = cli(kMove);
        EXPECT_EQ(r.rc, 0) << r.err;
        EXPECT_EQ(get("Base.rte/Devices.ini"), kIndex + c.lines);
        // The move ends with the check of the moved module: the script's library was never there, nor
        // the door the gun copies.
        EXPECT_NE(r.out.find("Base.rte/Devices/Arms.rte/Gun/Gun.lua:1: "), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("checked Base.rte/Devices/Arms.rte: "), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(", 2 do not resolve\n"), std::string::npos) << r.out;
        const std::string t = "Base.rte/Devices/Arms.rte/";
        EXPECT_EQ(get(t + "Gun/Gun.ini"),
                  "AddDevice = HDFirearm\n\tCopyOf = Base.rte/Door A\n\tSpriteFile = ContentFile\n"
                  "\t\tFilePath = Base.rte/Devices/Arms.rte/Gun/Gun.png\n"
                  "\tScriptPath = Base.rte/Devices/Arms.rte/Gun/Gun.lua\n");
        EXPECT_EQ(get(t + "Gun/Gun.lua"),
                  "dofile(\"Base.rte/Devices/Arms.rte/Gun/Lib.lua\")\nfunction Create(self)\nend\n");
        EXPECT_EQ(get(t + "Gun/Gun.png"), kPng);
        EXPECT_EQ(fs::last_write_time(at(t + "Gun/Gun.png")), fs::last_write_time(at("Arms.rte/Gun/Gun.png")));
        for (const auto& [f, bytes] : original)
            if (f.rfind("Arms.rte/", 0) == 0) {
                EXPECT_TRUE(fs::exists(at("Base.rte/Devices/" + f))) << f;
                EXPECT_EQ(get(f), bytes) << "the original stays as it was";
            }
        const auto moved = snapshot();
        const Outcome again = cli(kMove);
        EXPECT_EQ(again.rc, 0) << again.err;
        EXPECT_NE(again.out.find("Arms.rte: already moved"), std::string::npos) << again.out;
        EXPECT_EQ(snapshot(), moved);
        // With --remove-source the original goes, and a move after that still finds it done.
        EXPECT_EQ(cli({"move", "Arms.rte", "--devices", "--remove-source"}).rc, 0);
        EXPECT_FALSE(fs::exists(at("Arms.rte")));
        for (const std::vector<std::string>& args : {kMove, {"move", "Arms.rte", "--devices", "--remove-source"}}) {
            const Outcome after = cli(args);
            EXPECT_EQ(after.rc, 0) << after.err;
            EXPECT_NE(after.out.find("already moved"), std::string::npos) << after.out;
        }
    }
}

TEST_F(Game, ReferencesInOtherLetterCaseAreReportedAndNulFilesCopied) {
    put("Base.rte/Devices.ini", kIndex);
    // Lines the game does not read name nothing: commented out, in a block over lines, after a value's TAB.
    put("Arms.rte/Gun.ini", "A = Arms.rte/a.png\n\tB = arms.rte/b.png\n// C = ARMS.rte/c.png\n/* D = arms.rte/d\r\n"
                            "E = Arms.RTE/e */\rF = 1\t/* arms.rte/f */\n");
    // A definition of several parts as it is read: one place lies across the cut after the first MB.
    std::string big;
    for (int k = 0; big.size() < (std::size_t{1} << 20); ++k)
        big += "\tFilePath = Arms.rte/x" + std::to_string(k) + ".png\n";
    big.resize((std::size_t{1} << 20) - 4);
    big += "\n";
    const std::size_t lines = static_cast<std::size_t>(std::count(big.begin(), big.end(), '\n'));
    big += "ARMS.rte/ Arms.rte/\n";
    put("Arms.rte/Big.ini", big);
    const std::string nul("A = Arms.rte/\0b\n", 16);
    put("Arms.rte/Bin.ini", nul);
    const Outcome r = cli(kMove);
    EXPECT_EQ(r.rc, 0) << r.err;
    for (const std::string& place : {std::string("Arms.rte/Gun.ini:2: \"arms.rte/\""),
                                     "Arms.rte/Big.ini:" + std::to_string(lines + 1) + ": \"ARMS.rte/\""})
        EXPECT_NE(
            r.err.find("vantrel-cli: warning: " + place +
                       " differs from the module's folder \"Arms.rte/\" only in letter case; left as it is"),
            std::string::npos)
            << place << "\n"
            << r.err.substr(0, 2000);
    for (const char* commented : {"Gun.ini:3:", "Gun.ini:4:", "Gun.ini:5:", "Gun.ini:6:"})
        EXPECT_EQ(r.err.find(commented), std::string::npos) << commented << " is no line the game reads\n" << r.err.substr(0, 2000);
    EXPECT_EQ(r.out.find("letter case"), std::string::npos) << "warnings go to standard error";
    EXPECT_EQ(get("Base.rte/Devices/Arms.rte/Bin.ini"), nul);
    EXPECT_NE(r.err.find("Arms.rte/Bin.ini: holds NUL bytes, not a definition; copied as it is"), std::string::npos);
}

TEST_F(Game, AMoveThatCannotSucceedChangesNothing) {
    struct Case {
        const char* name;
        std::function<void()> spoil;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"no index", [&] { fs::remove(at("Base.rte/Devices.ini")); }, "cannot read the index"},
        {"a read-only index", [&] { ::chmod(at("Base.rte/Devices.ini").c_str(), 0444); }, "Permission denied"},
        {"an index in UTF-16", [&] { put("Base.rte/Devices.ini", std::string("\xff\xfe/\0/\0", 6)); },
         "UTF-16"},
        {"a pipe in the module", [&] { ::mkfifo(at("Arms.rte/Gun/pipe").c_str(), 0644); }, "not a regular file"},
        {"something else in the target", [&] { put("Base.rte/Devices/Arms.rte/Other.ini", "x\n"); },
         "holds something else"},
        {"a name with a line break", [&] { put("Arms.rte/Evil\nIncludeFile = Evil.ini", "x\n"); }, "control character"},
    };
    for (const Case& c : cases) {
        fs::remove_all(dir_);
        put("Base.rte/Devices.ini", kIndex);
        putModule(dir_, "Arms.rte", true);
        c.spoil();
        const auto before = snapshot();
        const Outcome r = cli(kMove);
        EXPECT_EQ(r.rc, 1) << c.name;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
        EXPECT_EQ(snapshot(), before) << c.name;
        for (const auto& [f, bytes] : snapshot()) EXPECT_EQ(f.find(".vantrel-move"), std::string::npos) << c.name << ": " << f;
    }
}

// A disk that fills up during the copy: a small tmpfs mounted as the main module's folder (which
// needs root; elsewhere the test skips), too small for one file of the module.
TEST_F(Game, ADiskThatFillsUpDuringTheMoveChangesNothing) {
    struct Case {
        const char* name;
        const char* bigFile;  // the file that does not fit a second time
    };
    for (const Case& c : {Case{"an image", "Arms.rte/Gun/Big.png"}, Case{"a definition", "Arms.rte/Gun/Big.ini"}}) {
        // The mount point has to exist first, and the index is written only after the mount,
        // because a mount hides what the folder held before.
        fs::create_directories(at("Base.rte"));
        if (std::system(("mount -t tmpfs -o size=128k vantrel-move-full " + at("Base.rte").string() + " 2>/dev/null")
                            .c_str()) != 0)
            GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
        put("Base.rte/Devices.ini", kIndex);
        putModule(dir_, "Arms.rte", true);
        // At 150 KiB or more the file exceeds the 128 KiB of the tmpfs on its own, so its copy
        // fails however little else is there. As a definition it would grow further, by the 17
        // bytes of "Base.rte/Devices/" for each reference.
        std::string big;
        while (big.size() < 150 * 1024) big += "\tFilePath = Arms.rte/Gun/Gun.png\n";
        put(c.bigFile, big);
        const auto before = snapshot();
        const Outcome r = cli(kMove);
        EXPECT_EQ(r.rc, 1) << c.name;
        EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << c.name << ": " << r.err;
        EXPECT_EQ(snapshot(), before) << c.name;
        // The folder Devices did not exist before the move, so a failed move may not leave even an
        // empty one.
        EXPECT_FALSE(fs::exists(at("Base.rte/Devices"))) << c.name << ": left behind";
        // The unmount has to come before the folder is removed, as a mount point that is still in
        // use cannot be deleted.
        EXPECT_EQ(std::system(("umount " + at("Base.rte").string()).c_str()), 0);
        fs::remove_all(dir_);
    }
}

// An index of 2 GiB (a sparse file) under a limit of 1 GiB on the program's address space: the move
// ends with a message naming the index, exit 1, before it writes anything. An address sanitizer
// needs far more address space than that for itself, so the test runs only in a build without one.
TEST_F(Game, AnIndexTooLargeForMemoryIsNamedAndNothingIsWritten) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer cannot run under an address-space limit (the bench build runs this)";
#endif
    if (std::system("command -v prlimit >/dev/null") != 0) GTEST_SKIP() << "needs prlimit (util-linux)";
    putModule(dir_, "Arms.rte", true);
    // Taken before the index exists, so the 2 GiB are not read into the test's own memory. This is
    // also why the end of the test compares files one by one and not by a second snapshot.
    const auto module = snapshot();
    fs::create_directories(at("Base.rte"));
    const std::uintmax_t size = std::uintmax_t{2} << 30;
    // The stream on the left of the comma only creates the empty file; the right side gives its
    // path to resize_file, which extends it without writing data.
    fs::resize_file((std::ofstream(at("Base.rte/Devices.ini")), at("Base.rte/Devices.ini")), size);
    // prlimit applies the limit to the command it starts, so the test program itself keeps its
    // full address space.
    const std::string cmd = "cd " + dir_.string() + " && prlimit --as=" + std::to_string(std::uintmax_t{1} << 30) +
                            " " + VANTREL_CLI_PROGRAM + " move Arms.rte --devices >.out 2>.err";
    const int status = std::system(cmd.c_str());
    const std::string err = get(".err");
    fs::remove(at(".out")), fs::remove(at(".err"));
    // An exit code of 1 is required, so a death by signal or an abort for want of memory does not
    // pass for a reported failure.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status << ": " << err;
    EXPECT_NE(err.find("Base.rte/Devices.ini: "), std::string::npos) << err;
    EXPECT_NE(err.find("memory"), std::string::npos) << err;
    EXPECT_EQ(fs::file_size(at("Base.rte/Devices.ini")), size);
    // Adds 1 for each entry below Base.rte that is not called Devices.ini, folders included, so an
    // empty folder left behind counts too.
    std::size_t inBase = 0;
    for (const auto& e : fs::recursive_directory_iterator(at("Base.rte")))
        inBase += e.path().filename() != "Devices.ini";
    EXPECT_EQ(inBase, 0u) << "something was written beside the index";
    for (const auto& [f, bytes] : module) EXPECT_EQ(get(f), bytes) << f;
}

TEST_F(Game, AMoveKilledAtEachStepIsFinishedByTheNext) {
    put("Base.rte/Devices.ini", kIndex);
    putModule(dir_, "Arms.rte", true);
    const auto original = snapshot();
    const std::vector<std::string> args = {"move", "Arms.rte", "--devices", "--remove-source"};
    ASSERT_EQ(cli(args).rc, 0);
    const auto done = snapshot();
    const std::string newIndex = get("Base.rte/Devices.ini");
    for (const char* step : {"listed", "index-read", "copying", "built", "renamed", "index-saved", "source-renamed"}) {
        fs::remove_all(dir_);
        for (const auto& [f, bytes] : original) put(f, bytes);
        const Outcome killed = finish(start(args, "", {std::string("VANTREL_MOVE_KILL_AT=") + step}));
        EXPECT_NE(killed.rc, 0) << step << ": it was not stopped there";
        const std::string index = get("Base.rte/Devices.ini");
        EXPECT_TRUE(index == kIndex || index == newIndex) << step << ": a damaged index\n" << index;
        if (fs::exists(at("Arms.rte")))
            for (const auto& [f, bytes] : original)
                if (f.rfind("Arms.rte/", 0) == 0) {
                    EXPECT_EQ(get(f), bytes) << step << ": the original is damaged";
                }
        const Outcome next = cli(args);
        EXPECT_EQ(next.rc, 0) << step << ": " << next.err;
        EXPECT_EQ(withoutTimes(snapshot()), withoutTimes(done)) << step << ": the next move did not finish the work";
    }
}

TEST_F(Game, ADryRunsDiffsGiveTheMovesResult) {
    put("Base.rte/Devices.ini", kIndex);
    putModule(dir_, "Arms.rte", true);
    const auto before = snapshot();
    const Outcome d = cli({"move", "Arms.rte", "--devices", "--dry-run"});
    EXPECT_EQ(d.rc, 0) << d.err;
    EXPECT_EQ(snapshot(), before);
    EXPECT_NE(d.out.find("# copy Arms.rte to Base.rte/Devices/Arms.rte (7 files, "), std::string::npos) << d.out;
    put("plan.diff", d.out);
    ASSERT_EQ(
        std::system(("cd " + dir_.string() +
                     " && mkdir -p Base.rte/Devices && cp -rp Arms.rte Base.rte/Devices/ && patch -s -p0 < plan.diff")
                        .c_str()),
        0);
    fs::remove(at("plan.diff"));
    const auto patched = snapshot();
    fs::remove_all(at("Base.rte/Devices/Arms.rte"));
    put("Base.rte/Devices.ini", kIndex);
    ASSERT_EQ(cli({"move", "Arms.rte", "--devices"}).rc, 0);
    auto moved = snapshot();
    EXPECT_EQ(moved.erase("Base.rte/Devices/Arms.rte/.vantrel-move"), 1u) << "the move leaves its mark";
    EXPECT_EQ(moved, patched);
}

TEST_F(Game, MovesAtOnceOnOneIndexBothLandTheirLines) {
    put("Base.rte/Devices.ini", kIndex);
    std::vector<pid_t> runs;
    for (int k = 0; k < 3; ++k) {
        const std::string m = "Arms" + std::to_string(k) + ".rte";
        putModule(dir_, m, false);
        // The runs are started without waiting, so they overlap. The number as text goes to both
        // start and finish, which pairs each process with its own output.
        runs.push_back(start({"move", m, "--devices"}, std::to_string(k)));
    }
    for (int k = 0; k < 3; ++k) EXPECT_EQ(finish(runs[k], std::to_string(k)).rc, 0);
    const std::string index = get("Base.rte/Devices.ini");
    // If one run read the index before another saved it and then wrote its own version, the
    // other's line would be lost. Only the presence of each line is tested, because the order
    // depends on which run comes first.
    for (int k = 0; k < 3; ++k)
        EXPECT_NE(index.find("IncludeFile = Base.rte/Devices/Arms" + std::to_string(k) + ".rte/Gun.ini\n"),
                  std::string::npos)
            << index;
}

}  // namespace

namespace {

using namespace cli_test;

// What must never be taken for the move's own work, on a real disk: the sample's placeholder in the
// target's place, and a target that is a symbolic link to the source.
TEST_F(Game, ATargetThatIsNotTheMovesWorkIsRefusedAndTheSourceStays) {
    for (const char* rel : {"Base.rte/Devices.ini", "Pistol.rte/Pistol.ini", "Base.rte/Devices/Pistol.rte/Pistol.ini"})
        put(rel, readAll(fs::path(__FILE__).parent_path().parent_path().parent_path() / "examples" / rel));
    const auto sample = snapshot();
    const Outcome placeholder = cli({"move", "Pistol.rte", "--devices", "--remove-source"});
    EXPECT_EQ(placeholder.rc, 1);
    EXPECT_NE(placeholder.err.find("holds something else"), std::string::npos) << placeholder.err;
    EXPECT_EQ(snapshot(), sample);

    put("Base.rte/Devices.ini", kIndex);
    putModule(dir_, "Arms.rte", true);
    fs::create_directory_symlink("../../Arms.rte", at("Base.rte/Devices/Arms.rte"));
    const auto linked = snapshot();
    const Outcome link = cli({"move", "Arms.rte", "--devices", "--remove-source"});
    EXPECT_EQ(link.rc, 1);
    EXPECT_NE(link.err.find("a symbolic link in the target's place: refused"), std::string::npos) << link.err;
    EXPECT_EQ(snapshot(), linked);
}

// Two moves of one module at once, each with an index of its own or both with the same, with
// --remove-source: the lock covers the game folder, so one moves and the other finds its work.
TEST_F(Game, MovesOfOneModuleAtOnceNeverLoseAFile) {
    for (const bool sameIndex : {false, true})
        for (int round = 0; round < 4; ++round) {
            fs::remove_all(dir_);
            put("Base.rte/Devices.ini", kIndex);
            put("Other.ini", kIndex);
            putModule(dir_, "Arms.rte", true);
            for (int k = 0; k < 200; ++k) put("Arms.rte/Gun/Frame" + std::to_string(k) + ".png", kPng + std::to_string(k));
            const auto original = snapshot();
            std::vector<std::string> first = {"move", "Arms.rte", "--devices", "--remove-source"}, second = first;
            if (!sameIndex) second.insert(second.end(), {"--index", "Other.ini"});
            const pid_t a = start(first, "a"), b = start(second, "b");
            const Outcome ra = finish(a, "a"), rb = finish(b, "b");
            const std::string what = (sameIndex ? "one index, round " : "two indexes, round ") + std::to_string(round);
            EXPECT_TRUE(ra.rc == 0 || rb.rc == 0) << what << ": " << ra.err << rb.err;
            if (sameIndex) {
                EXPECT_TRUE(ra.rc == 0 && rb.rc == 0) << what << ": " << ra.err << rb.err;
            }
            for (const auto& [f, bytes] : original)
                if (f.rfind("Arms.rte/Gun/Frame", 0) == 0) {
                    EXPECT_EQ(get("Base.rte/Devices/" + f), bytes) << what << ": " << f;
                }
            for (const Outcome* r : {&ra, &rb})
                if (r->out.find("moved Arms.rte") != std::string::npos) {
                    EXPECT_NE(r->out.find("207 files"), std::string::npos) << what << ": " << r->out;
                }
        }
}

// A run that finds the game folder locked says who holds it, and goes on once the lock is let go.
TEST_F(Game, ARunWaitingForTheLockSaysWhoHoldsIt) {
    put("Base.rte/Devices.ini", kIndex);
    putModule(dir_, "Arms.rte", true);
    vantrel::platform::posix::PosixFileSystem files;
    vantrel::platform::FileError e;
    auto held = files.lockFolder(dir_.string(), "the move of Guns.rte", nullptr, e);
    ASSERT_TRUE(held) << e.reason;
    const pid_t run = start(kMove);
    std::string said;
    for (int k = 0; k < 200 && said.find("waiting") == std::string::npos; ++k) {
        ::usleep(20 * 1000);
        said = get(".stderr");
    }
    EXPECT_EQ(said, "vantrel-cli: waiting for the move of Guns.rte by process " + std::to_string(::getpid()) + "\n");
    held.reset();
    const Outcome r = finish(run);
    EXPECT_EQ(r.rc, 0) << r.err;
    EXPECT_TRUE(fs::exists(at("Base.rte/Devices/Arms.rte/Gun/Gun.ini")));
}

// Ctrl+C while the copy is being built: the program ends by the signal and leaves nothing behind.
// Ctrl+C once the lock is taken (while the move reads the game) or during the copy: nothing of the move
// stays, not even the lock's note.
TEST_F(Game, AnInterruptDuringTheCopyLeavesNothing) {
    put("Base.rte/Devices.ini", kIndex);
    putModule(dir_, "Arms.rte", true);
    for (int k = 0; k < 400; ++k) put("Arms.rte/Gun/Frame" + std::to_string(k) + ".ini", std::string(64 << 10, 'x') + "\n");
    const auto before = snapshot();
    const std::string temp = vantrel::game::moveNames(dir_.string(), vantrel::game::Category::Devices, "Arms.rte", {}).temp;
    for (const std::string& moment : {at(".vantrel-lock").string(), temp}) {
        const pid_t run = start(kMove);
        for (int k = 0; k < 2000 && !fs::exists(moment); ++k) ::usleep(1000);
        ::kill(run, SIGINT);
        int status = 0;
        ::waitpid(run, &status, 0);
        fs::remove(at(".stdout")), fs::remove(at(".stderr"));
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) GTEST_SKIP() << "the move was done before the signal came";
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << moment << ": " << status;
        EXPECT_TRUE(snapshot() == before) << "stopped at " << moment << ", the move left something";
        EXPECT_FALSE(fs::exists(temp));
    }
}

}  // namespace

namespace {

using namespace cli_test;

unsigned modeOf(const fs::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0u;
}

// A module whose name is as long as a name may be, with a private script and folder: the move's own
// names stay short, and the rights come along.
TEST_F(Game, ALongModuleNameAndPrivateRightsAreMoved) {
    for (const std::size_t length : {239u, 255u}) {
        fs::remove_all(dir_);
        const std::string m = std::string(length - 4, 'L') + ".rte";
        put("Base.rte/Devices.ini", kIndex);
        putModule(dir_, m, true);
        ::chmod(at(m + "/Gun/Gun.lua").c_str(), 0600);
        ::chmod(at(m + "/Gun").c_str(), 0700);
        const Outcome r = cli({"move", m, "--devices", "--remove-source"});
        EXPECT_EQ(r.rc, 0) << length << ": " << r.err;
        const fs::path t = at("Base.rte/Devices/" + m);
        EXPECT_EQ(modeOf(t / "Gun/Gun.lua"), 0600u) << length;
        EXPECT_EQ(modeOf(t / "Gun"), 0700u) << length;
        EXPECT_EQ(modeOf(t / "Gun/Gun.png"), 0644u) << length;
        EXPECT_FALSE(fs::exists(at(m))) << length;
    }
}

// The dry run's diffs apply with patch -p0 in the game folder, also for names with blanks and a game
// folder given by an absolute path.
TEST_F(Game, ADryRunsDiffsApplyWithBlanksInNamesAndAnAbsoluteGameFolder) {
    put("Base.rte/Devices.ini", kIndex);
    putModule(dir_, "Arms.rte", true);
    put("Arms.rte/Gun/Big Gun.ini", "AddDevice = HDFirearm\n\tFilePath = Arms.rte/Gun/Big Gun.png\n");
    put("Arms.rte/Nul.ini", "A = Arms.rte/a.png\n");  // names of devices on Windows, files here
    put("Arms.rte/Aux.lua", "dofile(\"Arms.rte/b.lua\")\n");
    const Outcome d = cli({"move", "Arms.rte", "--devices", "--dry-run", "--game", dir_.string()});
    ASSERT_EQ(d.rc, 0) << d.err;
    EXPECT_NE(d.out.find("+++ Base.rte/Devices/Arms.rte/Gun/Big Gun.ini\t\n"), std::string::npos) << d.out;
    put("plan.diff", d.out);
    ASSERT_EQ(std::system(("cd " + dir_.string() +
                           " && mkdir -p Base.rte/Devices && cp -rp Arms.rte Base.rte/Devices/ && patch -s -p0 < plan.diff")
                              .c_str()),
              0);
    EXPECT_EQ(get("Base.rte/Devices/Arms.rte/Gun/Big Gun.ini"),
              "AddDevice = HDFirearm\n\tFilePath = Base.rte/Devices/Arms.rte/Gun/Big Gun.png\n");
    EXPECT_EQ(get("Base.rte/Devices/Arms.rte/Nul.ini"), "A = Base.rte/Devices/Arms.rte/a.png\n");
    EXPECT_EQ(get("Base.rte/Devices/Arms.rte/Aux.lua"), "dofile(\"Base.rte/Devices/Arms.rte/b.lua\")\n");
}

}  // namespace
