// The check command: which words are references (comments, sprites and their frames, scripts),
// its findings and letter-case hints on generated game folders, and bad input that must not stop it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli/check.h"
#include "platform/posix/posix_file_system.h"
#include "cli/index_rule.h"
#include "cli/module_index.h"
#include "cli/move_check.h"
#include "cli_game.h"
#include "support/game_folder.h"

namespace fs = std::filesystem;
using vantrel::cli::Reference;

namespace {

// Holds the reference scanners, the folder check and the look ahead of a move to exact expected
// results. The scanners run on strings in memory and their references are reduced to Ref values,
// which the tables of cases spell out as literals. The folder check runs on files written below a
// scratch folder, and its printed text and its counts are compared. The command line is tested by
// starting the built program through the shell and taking its exit code, output and errors. Tests
// that change a folder step by step depend on the order of their runs.
struct Ref {
    std::size_t line;
    std::string key, value;
    // Left out of a row it is 0, the value expected for a file that is no sprite. A sprite without
    // a usable FrameCount is expected as 1 instead: below, Gun.png has 3, Icon.png 0 and One.png
    // 1.
    std::size_t frames = 0;
    // Compares all four fields, so a right path with a wrong line number or frame count fails too.
    bool operator==(const Ref&) const = default;
};

// Keeps the scanner's order and any duplicates. The tables are compared as whole vectors, so a
// reference found twice or out of order is a failure.
std::vector<Ref> plain(const std::vector<Reference>& refs) {
    std::vector<Ref> out;
    for (const Reference& r : refs) out.push_back({r.line, r.key, r.value, r.frames});
    return out;
}

// Text for a failed comparison, since gtest would show a Ref as raw bytes. The brackets make a
// blank or CR left on a value visible, and an empty key as well.
std::string describe(const std::vector<Ref>& refs) {
    std::string s;
    for (const Ref& r : refs)
        s += std::to_string(r.line) + " [" + r.key + "] [" + r.value + "] " + std::to_string(r.frames) + "\n";
    return s;
}

TEST(CheckRules, DefinitionReferences) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<Ref> refs;
    };
    const std::vector<Case> cases = {
        {"the three keys, whatever their value; blanks and a CR around it go",
         "IncludeFile = A.rte/B.ini\n\tScriptPath =  x.lua \r\n\t\tFilePath = Base.rte/a b.png\n",
         {{1, "IncludeFile", "A.rte/B.ini"}, {2, "ScriptPath", "x.lua"}, {3, "FilePath", "Base.rte/a b.png"}}},
        {"any other key naming a module path with an extension; preset names are none",
         "\tBitmapFile = M.rte/I/I.png\n\tCopyOf = Base.rte/Door A\n\tCopyOf = Base.rte/x.png\n"
         "\tAddInventory = M.rte/Gun\n\tX = Base.rte/\n\tY = notamodule/a.png\n\tZ = M.RTE\\a.wav\n",
         {{1, "BitmapFile", "M.rte/I/I.png"}, {7, "Z", "M.RTE\\a.wav"}}},
        {"// to the end of the line, also after a value",
         "//IncludeFile = A.rte/B.ini\n\t// FilePath = A.rte/c.png\nIncludeFile = A.rte/C.ini\t// the next one\n"
         "FilePath = //gone.png\n",
         {{3, "IncludeFile", "A.rte/C.ini"}}},
        {"/* */ over lines where blanks are skipped; inside a value it is part of it, after a TAB a comment",
         "/* FilePath = A.rte/a.png\nFilePath = A.rte/b.png */ FilePath = A.rte/c.png\n"
         "FilePath = /* x */A.rte/d.png\n/*\n*/\nFilePath = A.rte/e.png /* a\nb */\n"
         "FilePath = A.rte/f.png\t/* a\nFilePath = A.rte/g.png */\n",
         {{2, "FilePath", "A.rte/c.png"}, {3, "FilePath", "A.rte/d.png"}, {6, "FilePath", "A.rte/e.png /* a"},
          {8, "FilePath", "A.rte/f.png"}}},
        {"a lone CR ends a line as LF and CR LF do",
         "FilePath = A.rte/a.png\rFilePath = A.rte/b.png\r\nFilePath = A.rte/c.png\n",
         {{1, "FilePath", "A.rte/a.png"}, {2, "FilePath", "A.rte/b.png"}, {3, "FilePath", "A.rte/c.png"}}},
        {"an icon's frames by its FrameCount, none without one; debris by its piece count; a background's",
         "AddIcon = Icon\n\tFrameCount = 2\n\tBitmapFile = ContentFile\n\t\tFilePath = M.rte/I.png\n"
         "AddIcon = Icon\n\tBitmapFile = ContentFile\n\t\tFilePath = M.rte/None.png\n"
         "AddTerrainDebris = TerrainDebris\n\tDebrisFile = ContentFile\n\t\tFilePath = M.rte/D.png\n\tDebrisPieceCount = 4\n"
         "AddBackground = SLBackground\n\tBitmapFile = ContentFile\n\t\tFilePath = M.rte/Sky.png\n",
         {{4, "FilePath", "M.rte/I.png", 2}, {10, "FilePath", "M.rte/D.png", 4}, {14, "FilePath", "M.rte/Sky.png", 1}}},
        {"a FrameCount taken over through CopyOf, and one of the object's own over it",
         "AddEffect = MOSParticle\n\tPresetName = Shell\n\tFrameCount = 3\n"
         "AddEffect = MOSParticle\n\tCopyOf = Shell\n\tSpriteFile = ContentFile\n\t\tFilePath = M.rte/S.png\n"
         "AddEffect = MOSParticle\n\tCopyOf = M.rte/Shell\n\tFrameCount = 5\n\tSpriteFile = ContentFile\n"
         "\t\tFilePath = M.rte/T.png\n",
         {{7, "FilePath", "M.rte/S.png", 3}, {12, "FilePath", "M.rte/T.png", 5}}},
        {"a sprite's FrameCount after its SpriteFile, before it, or none; other files keep no frames",
         "AddDevice = HDFirearm\n\tSpriteFile = ContentFile\n\t\tFilePath = M.rte/Gun.png\n\tFrameCount = 3\n"
         "\tIconFile = ContentFile\n\t\tFilePath = M.rte/Icon.png\n"
         "AddEffect = MOSParticle\n\tFrameCount = 12\n\tSpriteFile = ContentFile\n\t\tFilePath = M.rte/Shell.png\n"
         "AddEffect = MOSParticle\n\tSpriteFile = ContentFile\n\t\tFilePath = M.rte/One.png\n",
         {{3, "FilePath", "M.rte/Gun.png", 3}, {6, "FilePath", "M.rte/Icon.png", 0},
          {10, "FilePath", "M.rte/Shell.png", 12}, {13, "FilePath", "M.rte/One.png", 1}}},
        {"each arm its own count; the object around them has another",
         "AddActor = AHuman\n\tFGArm = Arm\n\t\tSpriteFile = ContentFile\n\t\t\tFilePath = M.rte/FG.png\n"
         "\t\tFrameCount = 36\n\tBGArm = Arm\n\t\tSpriteFile = ContentFile\n\t\t\tFilePath = M.rte/BG.png\n"
         "\tFrameCount = 2\n\tSpriteFile = ContentFile\n\t\tFilePath = M.rte/Body.png\n",
         {{4, "FilePath", "M.rte/FG.png", 36}, {8, "FilePath", "M.rte/BG.png", 1}, {11, "FilePath", "M.rte/Body.png", 2}}},
        {"a commented FrameCount counts for nothing; a count that is no number is one frame",
         "A = B\n\tSpriteFile = ContentFile\n\t\tFilePath = M.rte/a.png\n\t//FrameCount = 4\n"
         "C = D\n\tSpriteFile = ContentFile\n\t\tFilePath = M.rte/b.png\n\tFrameCount = lots\n"
         "E = F\n\tSpriteFile = ContentFile\n\t\tFilePath = M.rte/c.png\n\tFrameCount = 99999999999999999999\n",
         {{3, "FilePath", "M.rte/a.png", 1}, {7, "FilePath", "M.rte/b.png", 1}, {11, "FilePath", "M.rte/c.png", 1}}},
        {"indentation is by TABs: spaces make no object's property",
         "A = B\n    SpriteFile = ContentFile\n        FilePath = M.rte/a.png\n    FrameCount = 2\n",
         {{3, "FilePath", "M.rte/a.png", 0}}},
        {"no value, no key, an unclosed comment", "FilePath =\n= M.rte/a.png\nDataModule\n/* FilePath = M.rte/b.png\n", {}},
    };
    // EXPECT instead of ASSERT lets the remaining rows run after a failure; the row is then known
    // by its description and the references really found.
    for (const Case& c : cases) {
        const std::vector<Ref> got = plain(vantrel::cli::definitionReferences(c.text));
        EXPECT_EQ(got, c.refs) << c.what << "\n" << describe(got);
    }
}

// A path in a script is a string literal without a key, so the key is expected to be empty. The
// frame count stays 0.
TEST(CheckRules, ScriptReferences) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<Ref> refs;
    };
    const std::vector<Case> cases = {
        {"both quotes; preset and module names, patterns and names without a module are none",
         "dofile(\"M.rte/Scripts/Lib.lua\")\nlocal x = 'Base.rte/Sounds/a.wav'\nCreateActor(\"Door A\", \"Base.rte\")\n"
         "package.path = package.path .. \";M.rte/?.lua\"\nrequire(\"Scripts/Lib\")\nlocal f = \"M.rte/F%03d.png\"\n"
         "local d = \"M.rte/Folder/\"\n",
         {{1, "", "M.rte/Scripts/Lib.lua"}, {2, "", "Base.rte/Sounds/a.wav"}}},
        {"comments, to the end of the line and long ones",
         "-- dofile(\"M.rte/a.lua\")\n--[[ dofile(\"M.rte/b.lua\")\n]] x = \"M.rte/c.lua\"\n--[==[ ]] \"M.rte/d.lua\" ]==]\n",
         {{3, "", "M.rte/c.lua"}}},
        {"escapes, long strings, a literal over a line end, an unclosed one",
         "a = \"M.rte/it\\'s.png\"\nb = [[M.rte/long.png]]\nc = [=[\nM.rte/x.png]=]\nd = \"M.rte/\\\nx.png\"\n"
         "e = \"M.rte/open.png\n",
         {{1, "", "M.rte/it's.png"}, {2, "", "M.rte/long.png"}, {4, "", "M.rte/x.png"}, {7, "", "M.rte/open.png"}}},
        {"a quote inside a comment or another string starts nothing",
         "-- it's \"M.rte/a.png\nx = \"it's\" y = 'M.rte/b.png' -- \"\n", {{2, "", "M.rte/b.png"}}},
    };
    for (const Case& c : cases) {
        const std::vector<Ref> got = plain(vantrel::cli::scriptReferences(c.text));
        EXPECT_EQ(got, c.refs) << c.what << "\n" << describe(got);
    }
}

// A scratch folder per test, removed afterwards.
class CheckGame : public ::testing::Test {
protected:
    void put(const std::string& rel, const std::string& bytes) const { cli_test::writeAll(dir_ / rel, bytes); }

    // checkReferences on the game folder (relative roots taken in it), with what it printed.
    std::pair<vantrel::cli::CheckSummary, std::string> check(const std::vector<std::string>& roots = {}) const {
        // Without roots the list stays empty, which the tests use to have the whole game folder
        // checked.
        std::vector<fs::path> paths;
        for (const std::string& r : roots) paths.push_back(dir_ / r);
        // A temporary file outside the game folder, so the findings do not become part of what is
        // being checked. It disappears when it is closed.
        std::FILE* out = std::tmpfile();
        const vantrel::cli::CheckSummary s = vantrel::cli::checkReferences(dir_, paths, out, files_);
        // The position after the last write is the length of the text, so it has to be taken
        // before the rewind. The rewind is also what C requires between writing to a stream and
        // reading from it.
        std::string text(static_cast<std::size_t>(std::ftell(out)), '\0');
        std::rewind(out);
        text.resize(std::fread(text.data(), 1, text.size(), out));
        std::fclose(out);
        return {s, text};
    }

    // The findings as the checker words them, in the folder's own spelling.
    std::string expected(const vantrel::testdata::GameFolder& g) const {
        std::string s;
        for (const auto& f : g.findings) {
            s += (dir_ / f.file).generic_string() + ":" + std::to_string(f.line) + ": " + f.reference + ": ";
            if (!f.missing.empty()) s += "frame " + f.missing + ": ";
            // A reason given by the generator wins. Without one, an empty onDisk means that the
            // file is missing, and a filled one that it exists in another letter case, so the line
            // names that spelling.
            s += !f.reason.empty()   ? f.reason + "\n"
                 : f.onDisk.empty() ? "no such file\n"
                                    : "on disk it is " + f.onDisk + ": the game compares letter case exactly\n";
        }
        return s;
    }

    // Mutable so that check(), which is const, can pass it on as a non-const object.
    mutable vantrel::platform::posix::PosixFileSystem files_;
    // Has to be declared before dir_, which is initialized from it. gtest builds a new fixture for
    // each test, so the folder is created before the test body and removed after it.
    cli_test::ScratchFolder scratch_{"vantrel-check-test"};
    const fs::path dir_ = scratch_.path();
};

TEST_F(CheckGame, GeneratedFoldersAndTheirPlantedFaults) {
    struct Case {
        const char* what;
        vantrel::testdata::GameFolderOptions o;
    };
    // Builds the options of a case from one small base. The setter runs last, so it can add faults
    // and also replace a base value, as the case with seed 99 does.
    auto with = [](auto set) {
        vantrel::testdata::GameFolderOptions o;
        o.modules = 3;
        o.definitions = 8;
        o.definitionBytes = 8 * 3000;
        set(o);
        return o;
    };
    const std::vector<Case> cases = {
        {"everything there", with([](auto&) {})},
        {"a module without Index.ini", with([](auto& o) { o.moduleWithoutIndex = true; })},
        {"a missing sound", with([](auto& o) { o.missingFile = true; })},
        {"a module named in other letter case", with([](auto& o) { o.caseDiffering = true; })},
        {"a missing frame", with([](auto& o) { o.missingFrame = true; })},
        {"all three, another seed", with([](auto& o) {
             o.missingFile = o.caseDiffering = o.missingFrame = true;
             o.seed = 99;
         })},
        {"a preset copied from a module loaded later, one of another class, one in other letter case",
         with([](auto& o) { o.presetFromLaterModule = o.presetOfOtherClass = o.presetInOtherCase = true; })},
    };
    for (const Case& c : cases) {
        // Clears the files of the case before, whose modules and planted faults would otherwise be
        // checked again with the new ones.
        fs::remove_all(dir_);
        const vantrel::testdata::GameFolder g = vantrel::testdata::writeGameFolder(dir_, c.o);
        const auto [summary, out] = check();
        // The whole text is compared, so an extra, missing or misplaced finding fails. With no
        // findings expected() is empty and checkReferences must print nothing; the closing summary
        // line in CommandLine comes from the program around it.
        EXPECT_EQ(out, expected(g)) << c.what;
        EXPECT_EQ(summary.references, g.references) << c.what;
        EXPECT_EQ(summary.presets, g.presets) << c.what;
        EXPECT_EQ(summary.unresolved, g.findings.size()) << c.what;
    }
}

// Roots narrow the check to a module or a single file. The planted fault lies in modules[1], and
// its finding must read the same whether that module or just the faulty file is named.
TEST_F(CheckGame, RootsAreModulesOrFiles) {
    vantrel::testdata::GameFolderOptions o;
    o.modules = 2;
    o.missingFile = true;
    const vantrel::testdata::GameFolder g = vantrel::testdata::writeGameFolder(dir_, o);
    // The fault is in the first module: the second one alone is clean, and so is Base.rte.
    EXPECT_EQ(check({g.modules[2]}).first.unresolved, 0u);
    EXPECT_EQ(check({"Base.rte"}).first.unresolved, 0u);
    EXPECT_EQ(check({g.modules[1]}).second, expected(g));
    EXPECT_EQ(check({g.findings[0].file}).second, expected(g));
}

// A sprite's frames are files with a three-digit number before the extension: FrameCount = 3 on
// Arm.png asks for Arm000.png to Arm002.png. One.png has no FrameCount and so needs one frame,
// which One000.png supplies. The names differ from files on disk only in letter case, so the test
// needs a file system that tells the two apart.
TEST_F(CheckGame, FramesAndTheirSpellings) {
    put("M.rte/a.ini",
        "A = B\n\tSpriteFile = ContentFile\n\t\tFilePath = M.rte/Arm.png\n\tFrameCount = 3\n"   // 000, 002 there; 001 other case
        "C = D\n\tSpriteFile = ContentFile\n\t\tFilePath = M.rte/Leg.png\n\tFrameCount = 5\n"   // none there
        "E = F\n\tSpriteFile = ContentFile\n\t\tFilePath = M.rte/One.png\n"                     // its frame 000 is there
        "G = H\n\tSpriteFile = ContentFile\n\t\tFilePath = M.rte/Sub/Two.png\n\tFrameCount = 2\n");  // folder in other case
    for (const char* f : {"M.rte/Arm000.png", "M.rte/arm001.png", "M.rte/Arm002.png", "M.rte/One000.png",
                          "M.rte/sub/Two000.png", "M.rte/sub/Two001.png"})
        put(f, "\x89PNG");
    const std::string a = (dir_ / "M.rte/a.ini").generic_string();
    const std::string hint = ": the game compares letter case exactly\n";
    const auto [s, out] = check({"M.rte"});
    // When no frame exists they share one line giving the first and the last name, as for Leg.png.
    // Frames found in another letter case get a line each, so Two.png has two.
    EXPECT_EQ(out, a + ":3: FilePath = M.rte/Arm.png: frame M.rte/Arm001.png: on disk it is M.rte/arm001.png" + hint +
                       a + ":7: FilePath = M.rte/Leg.png: 5 of its 5 frames (M.rte/Leg000.png ... M.rte/Leg004.png): no such file\n" +
                       a + ":14: FilePath = M.rte/Sub/Two.png: frame M.rte/Sub/Two000.png: on disk it is M.rte/sub/Two000.png" +
                       hint + a + ":14: FilePath = M.rte/Sub/Two.png: frame M.rte/Sub/Two001.png: on disk it is M.rte/sub/Two001.png" +
                       hint);
    EXPECT_EQ(s.references, 4u);
    // Counts references, not printed lines: Arm.png, Leg.png and Two.png make 3, although four
    // lines were printed.
    EXPECT_EQ(s.unresolved, 3u);
}

TEST_F(CheckGame, BadInputIsToldAndTheRestChecked) {
    put("M.rte/ok.png", "\x89PNG");
    // The explicit length is needed because a string built from the bare literal would end at its
    // first NUL. The reference before these bytes must not be reported, since the file as a whole
    // is turned down.
    put("M.rte/Bin.ini", "FilePath = M.rte/gone.png\n" + std::string("\0\0\x01", 3));
    put("M.rte/Controls.ini", "FilePath = M.rte/gone.png\n" + std::string(20, '\x01'));
    // One line of 3,145,728 bytes before a good reference. The file must still be read to its end:
    // the reference counts below and gives no finding.
    put("M.rte/Huge.ini", "Description = " + std::string(3u << 20, 'x') + "\nFilePath = M.rte/ok.png\n");
    // Escape bytes in a file name and in a value. The findings must show them as \x1B and \x07
    // instead of sending them raw to a terminal.
    put("M.rte/e\x1b[31m.ini", "FilePath = M.rte/\x1b]0;x\x07.png\n");
    // Up leads back to the game folder. A walk that followed it would come to M.rte again without
    // end, yet a reference through it, as in Links.ini, has to resolve.
    fs::create_directory_symlink("..", dir_ / "M.rte/Up");       // a loop of folders
    fs::create_symlink("Loop.ini", dir_ / "M.rte/Loop.ini");    // a link to itself
    fs::create_symlink("Nothing.ini", dir_ / "M.rte/Dangling.ini");
    fs::create_symlink("ok.png", dir_ / "M.rte/link.png");
    ASSERT_EQ(::mkfifo((dir_ / "M.rte/Pipe.ini").c_str(), 0644), 0);  // reading it would wait for a writer
    fs::create_symlink("/dev/zero", dir_ / "M.rte/Zero.ini");         // reading it would never end
    put("M.rte/Links.ini", "FilePath = M.rte/link.png\nFilePath = M.rte/Up/M.rte/ok.png\nFilePath = M.rte/Loop.ini/x.png\n");
    const auto [s, out] = check();
    const std::string m = (dir_ / "M.rte").generic_string() + "/";
    std::istringstream lines(out);
    std::vector<std::string> got;
    for (std::string l; std::getline(lines, l);) got.push_back(l);
    // ASSERT, because the lines below index the vector and would read past its end if there were
    // fewer than eight.
    ASSERT_EQ(got.size(), 8u) << out;
    EXPECT_EQ(got[0], m + "Bin.ini: holds NUL bytes, not a definition; not checked");
    EXPECT_EQ(got[1], m + "Controls.ini: holds 20 control bytes, not a text; not checked");
    EXPECT_EQ(got[2], m + "Dangling.ini: a link to nothing; not checked");
    EXPECT_EQ(got[3], m + "Links.ini:3: FilePath = M.rte/Loop.ini/x.png: no such file");
    // Compares just the beginning of the line and leaves the wording for a link to itself open.
    // Searching backwards from position 0 can match at the start alone.
    EXPECT_EQ(got[4].rfind(m + "Loop.ini: ", 0), 0u) << got[4];
    EXPECT_EQ(got[5], m + "Pipe.ini: not a regular file (a device, a pipe or a socket); not checked");
    EXPECT_EQ(got[6], m + "Zero.ini: not a regular file (a device, a pipe or a socket); not checked");
    // Last because the order goes by bytes, where capital letters come before small ones.
    EXPECT_EQ(got[7], m + "e\\x1B[31m.ini:1: FilePath = M.rte/\\x1B]0;x\\x07.png: no such file");
    EXPECT_EQ(s.references, 5u);  // Huge.ini's one, Links.ini's three, the escaped one
    // Six files that were not checked (Bin, Controls, Dangling, Loop, Pipe and Zero) and two
    // references without a file, in Links.ini and in the escaped name.
    EXPECT_EQ(s.unresolved, 8u);
}

struct Outcome {
    int rc;
    std::string out, err;
};

// The built program in the folder, its output taken from files.
Outcome program(const fs::path& dir, const std::string& args) {
    // The redirections belong to the program and take effect after the cd, so .out and .err land
    // in the folder. The arguments are not quoted and the shell splits them at blanks, so a path
    // holding a blank would arrive as two.
    const std::string cmd = "cd '" + dir.string() + "' && '" VANTREL_CLI_PROGRAM "' " + args + " >.out 2>.err </dev/null";
    const int status = std::system(cmd.c_str());
    auto slurp = [&](const char* name) {
        std::ifstream in(dir / name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        fs::remove(dir / name);
        return s.str();
    };
    // The exit code is -1 when the shell did not end normally. Both files are removed once read,
    // so they do not stay behind in the game folder for the next run.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(".out"), slurp(".err")};
}

TEST_F(CheckGame, CommandLine) {
    vantrel::testdata::GameFolderOptions o;
    fs::create_directories(dir_ / "Clean");
    const vantrel::testdata::GameFolder clean = vantrel::testdata::writeGameFolder(dir_ / "Clean", o);
    // Every definition and script is read but the index of the module the settings disable.
    const std::string cleanSummary = std::to_string(clean.definitions.size() + clean.scripts.size() - 1) + " files, " +
                                     std::to_string(clean.references) + " references, " +
                                     std::to_string(clean.presets) + " presets: all resolve\n";
    // Set after Clean has been written, so that the fault gets into Faulty alone.
    o.missingFile = true;
    vantrel::testdata::writeGameFolder(dir_ / "Faulty", o);
    struct Case {
        std::string args;
        int rc;
        // Beginnings, not whole texts. An empty outStart accepts any output, whereas an empty
        // errStart demands that nothing was written to the errors.
        std::string outStart, errStart;
    };
    // The exit code is 0 when everything resolves or help was asked for, 1 when something does not
    // resolve or could not be read, and 2 for a wrong command line. Broken.rte fails when named
    // itself although the check of the whole folder passes. After "--" the word --help is taken as
    // a path. Paths are relative to the working folder, not to the one given with --game.
    const std::vector<Case> cases = {
        {"check --game Clean", 0, cleanSummary, ""},
        {"check --game /nonexistent", 1,
         "/nonexistent: no such folder; nothing checked\n0 files, 0 references, 0 presets: 1 could not be read\n", ""},
        {"check --game Clean Clean/Broken.rte", 1,
         "Clean/Broken.rte/Index.ini:3: IncludeFile = Broken.rte/Gone.ini: no such file; the game stops: "
         "Failed to open included data file \"Broken.rte/Gone.ini\"\n1 file, 1 reference, 0 presets: 1 does not resolve\n",
         ""},
        {"check --game=Clean Clean/Pistol.rte Clean/Base.rte/Index.ini", 0, "", ""},
        {"check --game Faulty", 1, "Faulty/Pistol.rte/Pistol/Pistol.ini:", ""},
        {"check --game Clean Clean/Nothing.rte", 1, "Clean/Nothing.rte: no such file or folder; not checked\n", ""},
        {"check --game Clean -- --help", 1, "--help: no such file or folder; not checked\n", ""},
        {"check --help", 0, "usage: vantrel-cli check [--game DIR] [PATH...]\n", ""},
        {"check --game", 2, "", "vantrel-cli: --game needs a folder\nusage:"},
        {"check --game=", 2, "", "vantrel-cli: --game needs a folder\nusage:"},
        {"check --fast", 2, "", "vantrel-cli: unknown option \"--fast\"\nusage:"},
    };
    for (const Case& c : cases) {
        const Outcome r = program(dir_, c.args);
        EXPECT_EQ(r.rc, c.rc) << c.args << "\n" << r.out << r.err;
        EXPECT_EQ(r.out.substr(0, c.outStart.size()), c.outStart) << c.args;
        EXPECT_EQ(r.err.substr(0, c.errStart.size()), c.errStart) << c.args;
        // The comparison of beginnings holds for any text when errStart is empty, so silence needs
        // a check of its own.
        if (c.errStart.empty()) {
            EXPECT_EQ(r.err, "") << c.args;
        }
    }
}

}  // namespace

namespace {

// A line the game skips as a comment must not count as present. In the last case the comment has
// closed before the line, and the TAB at the line's end does not keep it from matching.
TEST(IndexRule, ALineInsideABlockCommentIsNotThere) {
    const std::string line = "IncludeFile = Base.rte/Devices/Gun.rte/Gun.ini";
    EXPECT_FALSE(vantrel::cli::hasLine("/*\n" + line + "\n*/\n", line));
    EXPECT_FALSE(vantrel::cli::hasLine("/* old:\r\n" + line + "\r\n", line));  // an unclosed one hides the rest
    EXPECT_TRUE(vantrel::cli::hasLine("/* a */\n" + line + "\n", line));
    EXPECT_TRUE(vantrel::cli::hasLine("/*\n*/\n" + line + "\t\n", line));
}

class ModuleIndexOnDisk : public ::testing::Test {
protected:
    cli_test::ScratchFolder scratch_{"vantrel-module-index"};
    const fs::path dir_ = scratch_.path();
    // Reads the disk anew on each call, so a test can rewrite Index.ini and call it again. The
    // prefixes passed here turn "Gun.rte/Gun.ini" into "Base.rte/Devices/Gun.rte/Gun.ini".
    vantrel::cli::ModuleIndex read() const {
        return vantrel::cli::moduleIncludeLines(dir_ / "Gun.rte", "Gun.rte", "Gun.rte/", "Base.rte/Devices/Gun.rte/",
                                                "Base.rte/Devices/", false);
    }
};

// Both spellings of the index exist side by side, and the lines must come from Index.ini alone;
// Old.ini in the result would mean that INDEX.INI had been read.
TEST_F(ModuleIndexOnDisk, IndexIniInItsExactSpellingAndIndexesThatAreRefused) {
    cli_test::writeAll(dir_ / "Gun.rte/INDEX.INI", "IncludeFile = Gun.rte/Old.ini\n");
    cli_test::writeAll(dir_ / "Gun.rte/Index.ini", "IncludeFile = Gun.rte/Gun.ini\n");
    EXPECT_EQ(read().lines, (std::vector<std::string>{"IncludeFile = Base.rte/Devices/Gun.rte/Gun.ini"}));
    struct Case {
        const char* what;
        std::string index, error;
    };
    // The texts with NULs carry their length, 6 and 28 bytes, or they would be cut at the first
    // one. The UTF-16 text holds NULs too but is expected to be named as UTF-16, so the encoding
    // has to be judged before the NULs.
    const std::vector<Case> cases = {
        {"UTF-16", std::string("\xFF\xFEI\0n\0", 6), "is UTF-16 text, which the game does not read; refused"},
        {"a byte-order mark", "\xEF\xBB\xBFIncludeFile = Gun.rte/Gun.ini\n",
         "begins with a UTF-8 byte-order mark, which the game reads as part of its first line; refused"},
        {"an ESC in a value", "IncludeFile = Gun.rte/\x1b]0;x.ini\n",
         "line 1: an IncludeFile value holds a control byte; refused"},
        {"a NUL in a value", std::string("IncludeFile = Gun.rte/\0.ini\n", 28), "holds NUL bytes, not a definition; refused"},
    };
    for (const Case& c : cases) {
        cli_test::writeAll(dir_ / "Gun.rte/Index.ini", c.index);
        const vantrel::cli::ModuleIndex mi = read();
        EXPECT_EQ(mi.error, c.error) << c.what;
        // A refused index gives no lines, so a caller cannot go on with half of one.
        EXPECT_TRUE(mi.lines.empty()) << c.what;
    }
}

}  // namespace

namespace {

// The move's look ahead on disk, in the words the move prints.
TEST(MoveCheck, LostReferencesInWords) {
    cli_test::ScratchFolder scratch("vantrel-move-check");
    const fs::path dir = scratch.path();
    cli_test::writeAll(dir / "Base.rte/Index.ini", "IncludeFile = Base.rte/Devices.ini\n");
    cli_test::writeAll(dir / "Base.rte/Devices.ini", "// the devices\n");
    cli_test::writeAll(dir / "Ronin.rte/Index.ini", "IncludeFile = Ronin.rte/R.ini\n");
    cli_test::writeAll(dir / "Ronin.rte/R.ini", "AddDevice = HDFirearm\n\tPresetName = Rocket MK1\n");
    // The copied preset is defined in Ronin.rte. As part of Base.rte the gun would be read before
    // Ronin.rte, so the name would no longer be found.
    const std::string gun = "AddDevice = HDFirearm\n\tCopyOf = Rocket MK1\n";
    cli_test::writeAll(dir / "Gun.rte/Index.ini", "IncludeFile = Gun.rte/Gun.ini\n");
    cli_test::writeAll(dir / "Gun.rte/Gun.ini", gun);
    // The plan is filled by hand and nothing of it is on disk: the moved file and the new include
    // line exist just here, while Gun.rte still stands at its old place. lostByMove has to judge
    // the game from the two together.
    vantrel::game::PlannedMove m;
    m.module = "Gun.rte", m.target = "Base.rte/Devices/Gun.rte", m.index = "Base.rte/Devices.ini";
    m.files = {{"Base.rte/Devices/Gun.rte/Gun.ini", gun}};
    m.includeLines = {"IncludeFile = Base.rte/Devices/Gun.rte/Gun.ini"};
    vantrel::platform::posix::PosixFileSystem files;
    const auto lost = vantrel::cli::lostByMove(files, dir.string(), m);
    // The finding names the file by its place after the move, with the line counted in the planned
    // text.
    const std::string line = "Base.rte/Devices/Gun.rte/Gun.ini:2: CopyOf = Rocket MK1: no HDFirearm of that name is "
                             "loaded here: defined in Ronin.rte, which loads after Base.rte\n";
    EXPECT_EQ(vantrel::cli::lostReferencesText(lost, "Gun.rte", false),
              line + "Gun.rte: after the move the game would not resolve 1 reference it resolves today; refused, "
                     "nothing written (--force moves it all the same)\n");
    EXPECT_EQ(vantrel::cli::lostReferencesText(lost, "Gun.rte", true),
              line + "Gun.rte: after the move the game would not resolve 1 reference it resolves today; moved all "
                     "the same (--force)\n");
    // Without lost references there is no text at all, not even the closing sentence.
    EXPECT_EQ(vantrel::cli::lostReferencesText({}, "Gun.rte", false), "");
}

}  // namespace

namespace {

// The move reads the game as it would leave it: a move the game could not load is refused.
class MoveLookAhead : public ::testing::Test {
protected:
    // Gun.rte/Gun.ini, which the index includes, is left for each test to write, as its contents
    // are what the tests differ in. Gun.png is there for the definition that names it as a sprite.
    void SetUp() override {
        put("Base.rte/Index.ini", "IncludeFile = Base.rte/Devices.ini\n");
        put("Base.rte/Devices.ini", "// the devices\n");
        put("Ronin.rte/Index.ini", "IncludeFile = Ronin.rte/R.ini\n");
        put("Ronin.rte/R.ini", "AddDevice = HDFirearm\n\tPresetName = Rocket MK1\n");
        put("Gun.rte/Index.ini", "DataModule\n\tModuleName = Gun\nIncludeFile = Gun.rte/Gun.ini\n");
        put("Gun.rte/Gun.png", "\x89PNG");
    }
    void put(const std::string& rel, const std::string& bytes) const { cli_test::writeAll(dir_ / rel, bytes); }
    std::string get(const std::string& rel) const {
        std::ifstream in(dir_ / rel, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    cli_test::ScratchFolder scratch_{"vantrel-move-look-ahead"};
    const fs::path dir_ = scratch_.path();
};

const std::string kLost =
    "Base.rte/Devices/Gun.rte/Gun.ini:4: CopyOf = Rocket MK1: no HDFirearm of that name is loaded here: defined in "
    "Ronin.rte, which loads after Base.rte";

// Three runs on one folder, in an order that matters: the refused move and the dry run must leave
// it as it was, and the forced one, which really moves the module, comes last.
TEST_F(MoveLookAhead, RefusedWithNothingWrittenForcedOrShownInTheDryRun) {
    put("Gun.rte/Gun.ini", "AddDevice = HDFirearm\n\tPresetName = Gun\nAddDevice = HDFirearm\n\tCopyOf = Rocket MK1\n");
    Outcome r = program(dir_, "move Gun.rte --devices");
    EXPECT_EQ(r.rc, 1) << r.out << r.err;
    EXPECT_NE(r.out.find(kLost + "\nGun.rte: after the move the game would not resolve 1 reference it resolves today; "
                                 "refused, nothing written"),
              std::string::npos)
        << r.out;
    EXPECT_FALSE(fs::exists(dir_ / "Base.rte/Devices/Gun.rte"));
    EXPECT_EQ(get("Base.rte/Devices.ini"), "// the devices\n");

    // The dry run succeeds in spite of the lost reference and shows the finding as a line
    // beginning with "# ".
    r = program(dir_, "move Gun.rte --devices --dry-run");
    EXPECT_EQ(r.rc, 0) << r.err;
    EXPECT_NE(r.out.find("# " + kLost + "\n"), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(dir_ / "Base.rte/Devices/Gun.rte"));

    r = program(dir_, "move Gun.rte --devices --force");
    EXPECT_EQ(r.rc, 0) << r.err;
    EXPECT_NE(r.out.find(kLost + "\nGun.rte: after the move the game would not resolve 1 reference it resolves today; "
                                 "moved all the same (--force)\n"),
              std::string::npos)
        << r.out;
    EXPECT_TRUE(fs::exists(dir_ / "Base.rte/Devices/Gun.rte/Gun.ini"));
}

// Gun.rte/Gun and gun/Gun both name the module's own preset, which after the move belongs to
// Base.rte, so both become Base.rte/Gun. The sprite's path gets the new folder instead. In the
// commented line the same words are rewritten like a path, to Base.rte/Devices/Gun.rte/Gun.
TEST_F(MoveLookAhead, TheModulesOwnPresetsNamedByItsNameBecomeTheMainModules) {
    put("Gun.rte/Gun.ini", "AddDevice = HDFirearm\n\tPresetName = Gun\n\tSpriteFile = ContentFile\n"
                           "\t\tFilePath = Gun.rte/Gun.png\nAddDevice = HDFirearm\n\tCopyOf = Gun.rte/Gun\n"
                           "AddDevice = HDFirearm\n\tCopyOf = gun/Gun\n// CopyOf = Gun.rte/Gun\n");
    const Outcome r = program(dir_, "move Gun.rte --devices");
    EXPECT_EQ(r.rc, 0) << r.out << r.err;
    EXPECT_EQ(get("Base.rte/Devices/Gun.rte/Gun.ini"),
              "AddDevice = HDFirearm\n\tPresetName = Gun\n\tSpriteFile = ContentFile\n"
              "\t\tFilePath = Base.rte/Devices/Gun.rte/Gun.png\nAddDevice = HDFirearm\n\tCopyOf = Base.rte/Gun\n"
              "AddDevice = HDFirearm\n\tCopyOf = Base.rte/Gun\n// CopyOf = Base.rte/Devices/Gun.rte/Gun\n");
    // Checks the moved game as a whole: the rewritten names and the sprite's new path must resolve
    // on disk, not just read as expected.
    const Outcome c = program(dir_, "check");
    EXPECT_EQ(c.rc, 0) << c.out;
}

}  // namespace
