// The built vantrel-cli run on real files in a scratch game folder: source and target folders,
// each output mode, the index rule, dry runs, failing files among good ones and usage errors.
#include <sys/stat.h>

#include "cli_game.h"

namespace {

using namespace cli_test;

// Every line ends in CR LF and the module's folder occurs once, so a conversion changes one place
// and the expected bytes can be written out in full. Tests that need other line ends append their
// own to it.
const std::string kPistol = "AddDevice = HDFirearm\r\n\tFilePath = Pistol.rte/Images/Gun.png\r\n";

// Standard error without the warning lines, which the tests of warnings look at themselves.
std::string withoutWarnings(const std::string& err) {
    std::istringstream in(err);
    std::string out, line;
    while (std::getline(in, line))
        if (line.find(": warning: ") == std::string::npos) out += line + "\n";
    return out;
}

TEST_F(Game, SourceAndTargetFolders) {
    struct Case {
        const char* file;
        std::vector<std::string> options;
        const char* reference;  // the one reference in the definition
        const char* rewritten;
        const char* includeLine;
    };
    const std::vector<Case> cases = {
        {"Pistol.rte/Pistol.ini", {"--devices"}, "Pistol.rte/a.png", "Base.rte/Devices/Pistol.rte/a.png",
         "IncludeFile = Base.rte/Devices/Pistol.rte/Pistol.ini"},
        {"Mods/Rifle.rte/Rifle.ini", {"--actors"}, "Rifle.rte/a.png", "Base.rte/Actors/Rifle.rte/a.png",
         "IncludeFile = Base.rte/Actors/Rifle.rte/Rifle.ini"},
        // In a subfolder of its module the folder that directly holds the file is the source...
        {"Mod.rte/Devices/Gun/Gun.ini", {"--devices"}, "Mod.rte/Devices/Gun/a.png Gun/b.png",
         "Mod.rte/Devices/Base.rte/Devices/Gun/a.png Base.rte/Devices/Gun/b.png",
         "IncludeFile = Base.rte/Devices/Gun/Gun.ini"},
        // ...unless --source names the module, as a user types it into the lower box.
        {"Mod.rte/Devices/Gun/Gun.ini", {"--devices", "--source", "Mod.rte/"}, "Mod.rte/Devices/Gun/a.png",
         "Base.rte/Devices/Mod.rte/Devices/Gun/a.png", "IncludeFile = Base.rte/Devices/Mod.rte/Gun.ini"},
        // A backslash typed there stays in the search text but not in the target.
        {"x.rte/x.ini", {"--devices", "--source=Mods\\P.rte/"}, "Mods\\P.rte/a Mods/P.rte/b",
         "Base.rte/Devices/Mods/P.rte/a Mods/P.rte/b", "IncludeFile = Base.rte/Devices/Mods/P.rte/x.ini"},
        // A partly converted definition keeps what already ends the target folder, also where a
        // source folder overlaps itself: a second run changes nothing.
        {"Pistol.rte/Pistol.ini", {"--devices"}, "Pistol.rte/a.png Base.rte/Devices/Pistol.rte/b.png",
         "Base.rte/Devices/Pistol.rte/a.png Base.rte/Devices/Pistol.rte/b.png",
         "IncludeFile = Base.rte/Devices/Pistol.rte/Pistol.ini"},
        {"x.rte/x.ini", {"--devices", "--source", "a/a/"}, "Base.rte/Devices/a/a/a/ a/a/a/",
         "Base.rte/Devices/a/a/a/ Base.rte/Devices/a/a/a/", "IncludeFile = Base.rte/Devices/a/a/x.ini"},
        // Letter case and 8-bit bytes in names reach both as they are.
        {"Caf\xe9.RTE/G\xfcn.INI", {"--devices"}, "Caf\xe9.RTE/a caf\xe9.rte/b", "Base.rte/Devices/Caf\xe9.RTE/a caf\xe9.rte/b",
         "IncludeFile = Base.rte/Devices/Caf\xe9.RTE/G\xfcn.INI"},
    };
    for (const Case& c : cases) {
        put(c.file, std::string("X = ") + c.reference + "\r\n");
        std::vector<std::string> args = {"convert"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(c.file);
        const Outcome r = cli(args);
        EXPECT_EQ(r.rc, 0) << c.file << "\n" << r.err;
        EXPECT_EQ(r.out, std::string("X = ") + c.rewritten + "\r\n\r\n") << c.file;
        EXPECT_EQ(withoutWarnings(r.err), std::string(c.includeLine) + "\n") << c.file;
    }
}

// One definition goes through the three modes in turn. The in-place run has to come last, because
// it changes the file that the two earlier runs read and that the check after --out expects
// untouched.
TEST_F(Game, OutputModes) {
    put("Pistol.rte/Pistol.ini", kPistol);
    // This is kPistol with its one reference rewritten and a further CR LF at the end.
    const std::string converted = "AddDevice = HDFirearm\r\n\tFilePath = Base.rte/Devices/Pistol.rte/Images/Gun.png\r\n\r\n";
    const std::string line = "IncludeFile = Base.rte/Devices/Pistol.rte/Pistol.ini\n";

    Outcome r = cli({"convert", "--devices", "Pistol.rte/Pistol.ini"});
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(r.out, converted) << "standard output carries the bytes";
    EXPECT_EQ(r.err, line);

    fs::create_directories(at("Base.rte/Devices/Pistol.rte"));
    put("Base.rte/Devices/Pistol.rte/Pistol.ini", std::string(5000, 'o'));  // a longer old file is replaced whole
    r = cli({"convert", "--devices", "--out", "Base.rte/Devices/Pistol.rte", "Pistol.rte/Pistol.ini"});
    EXPECT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(get("Base.rte/Devices/Pistol.rte/Pistol.ini"), converted);
    EXPECT_EQ(get("Pistol.rte/Pistol.ini"), kPistol) << "--out leaves FILE as it was";
    // With --out the bytes go to a file, so the include line moves from standard error to standard
    // output.
    EXPECT_EQ(r.out, line);

    ::chmod(at("Pistol.rte/Pistol.ini").c_str(), 0640);
    r = cli({"convert", "--devices", "--in-place", "Pistol.rte/Pistol.ini"});
    EXPECT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(get("Pistol.rte/Pistol.ini"), converted);
    // Starts zeroed, so if stat failed the mode would be 0 and the check for 0640 below would
    // fail.
    struct stat st {};
    ::stat(at("Pistol.rte/Pistol.ini").c_str(), &st);
    // The mask drops the file type bits. Under the common umask 022 a new file gets 0644, so 0640
    // shows that the rights were carried over from the old file.
    EXPECT_EQ(st.st_mode & 0777, 0640u) << "the replaced file keeps its rights";
    EXPECT_EQ(std::distance(fs::directory_iterator(at("Pistol.rte")), fs::directory_iterator()), 1)
        << "no temporary file is left beside it";
}

// The added line takes the line ends the index already uses, a last line without an end is closed
// first, and a line that differs just by trailing blanks counts as present.
TEST_F(Game, IndexRule) {
    const std::string l = "IncludeFile = Base.rte/Devices/Pistol.rte/Pistol.ini";
    struct Case {
        const char* name;
        // The word is what the run prints in brackets after the include line.
        std::string before, after, word;
    };
    // In the last row "a\nb" has LF ends and an open last line, so an LF closes "b" before the new
    // line, which then ends in LF as well. In the row with trailing blanks the old line keeps its
    // blanks and nothing is added.
    const std::vector<Case> cases = {
        {"absent", "IncludeFile = Base.rte/Devices/A.rte/A.ini\r\n", "IncludeFile = Base.rte/Devices/A.rte/A.ini\r\n" + l + "\r\n", "added"},
        {"present", "a\r\n" + l + "\r\n", "a\r\n" + l + "\r\n", "already present"},
        {"present with trailing blanks", l + "  \t\r\nb\r\n", l + "  \t\r\nb\r\n", "already present"},
        {"LF index", "a\nb\n", "a\nb\n" + l + "\n", "added"},
        {"CR LF index without a final line end", "a\r\nb", "a\r\nb\r\n" + l + "\r\n", "added"},
        {"LF index without a final line end", "a\nb", "a\nb\n" + l + "\n", "added"},
    };
    put("Pistol.rte/Pistol.ini", kPistol);
    for (const Case& c : cases) {
        put("Base.rte/Devices.ini", c.before);
        // The output folder is the one FILE lies in, so the run overwrites its own input.
        const Outcome r = cli({"convert", "--devices", "--out", "Pistol.rte", "--index", "Base.rte/Devices.ini",
                           "--source", "Pistol.rte/", "Pistol.rte/Pistol.ini"});
        EXPECT_EQ(r.rc, 0) << c.name << r.err;
        EXPECT_EQ(get("Base.rte/Devices.ini"), c.after) << c.name;
        EXPECT_EQ(r.out, l + " (" + c.word + ")\n") << c.name;
        // The run has converted the definition, so it is put back for the next row to start from
        // unconverted text.
        put("Pistol.rte/Pistol.ini", kPistol);
    }
    // Two files that give the same line add it once; a missing index is not made up.
    put("One.rte/a.ini", "");
    // Both files are called a.ini and share the source "One.rte/", so both give the target
    // "Base.rte/Actors/One.rte/" and the same include line, although they lie in different
    // folders.
    put("Two.rte/One.rte/a.ini", "");
    // An empty index has no line ends to follow; the added line then ends in CR LF, with nothing
    // put before it.
    put("Base.rte/Devices.ini", "");
    Outcome r = cli({"convert", "--actors", "--in-place", "--index", "Base.rte/Devices.ini", "--source", "One.rte/",
                 "One.rte/a.ini", "Two.rte/One.rte/a.ini"});
    EXPECT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(get("Base.rte/Devices.ini"), "IncludeFile = Base.rte/Actors/One.rte/a.ini\r\n");
    // The second file is checked against the index with the first one's line already in it, hence
    // "already present". A file with nothing to rewrite still gets its include line.
    EXPECT_EQ(r.out, "One.rte/a.ini: nothing to rewrite\nTwo.rte/One.rte/a.ini: nothing to rewrite\n"
                     "IncludeFile = Base.rte/Actors/One.rte/a.ini (added)\n"
                     "IncludeFile = Base.rte/Actors/One.rte/a.ini (already present)\n");
    r = cli({"convert", "--devices", "--in-place", "--index", "Base.rte/Nope.ini", "One.rte/a.ini"});
    // A command line that is well formed but fails on the files exits with 1; usage errors exit
    // with 2.
    EXPECT_EQ(r.rc, 1);
    EXPECT_NE(r.err.find("Base.rte/Nope.ini: cannot read the index: No such file or directory"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(at("Base.rte/Nope.ini")));
}

TEST_F(Game, DryRunWritesNothingAndItsDiffsGiveTheResult) {
    put("Pistol.rte/Pistol.ini", kPistol + "\tX = 1\n\tY = Pistol.rte/y\n");  // a lone LF too
    put("Base.rte/Devices.ini", "IncludeFile = Base.rte/a.ini\n");
    // Pairs of file name and bytes, used both to compare and, further down, to put the start back.
    const auto before = snapshot();
    const std::vector<std::string> args = {"convert", "--devices", "--in-place", "--index", "Base.rte/Devices.ini",
                                           "Pistol.rte/Pistol.ini"};
    std::vector<std::string> dry = args;
    // Lands just behind "convert"; apart from this option the dry and the real run get the same
    // arguments.
    dry.insert(dry.begin() + 1, "--dry-run");
    const Outcome d = cli(dry);
    EXPECT_EQ(d.rc, 0) << d.err;
    EXPECT_EQ(snapshot(), before);
    // The include line goes to standard error here, so that standard output holds nothing but
    // diffs that can be fed to patch.
    EXPECT_EQ(d.err, "IncludeFile = Base.rte/Devices/Pistol.rte/Pistol.ini (would be added)\n");
    EXPECT_NE(d.out.find("--- Pistol.rte/Pistol.ini\n+++ Pistol.rte/Pistol.ini\n"), std::string::npos) << d.out;
    EXPECT_NE(d.out.find("--- Base.rte/Devices.ini\n+++ Base.rte/Devices.ini\n"), std::string::npos) << d.out;

    // The printed diffs, applied, give exactly what the real run writes.
    put("changes.diff", d.out);
    // Both headers name the file relative to the game folder, so patch runs there with -p0, which
    // strips nothing from the names. --binary keeps the CR bytes, without which the mixed line
    // ends could not come out the same.
    ASSERT_EQ(std::system(("cd " + dir_.string() + " && patch --binary -s -p0 < changes.diff").c_str()), 0)
        << "GNU patch applies the printed diffs (apt-get install patch)";
    fs::remove(at("changes.diff"));
    const auto patched = snapshot();
    // Puts the original bytes back, so the real run starts from the same state as patch did.
    for (const auto& [f, bytes] : before) put(f, bytes);
    EXPECT_EQ(cli(args).rc, 0);
    EXPECT_EQ(snapshot(), patched);
}

TEST_F(Game, AFailingFileDoesNotStopTheOthers) {
    put("A.rte/a.ini", "A.rte/x\r\n");
    put("C.rte/c.ini", "C.rte/x\r\n");
    put("Base.rte/Devices.ini", "");
    fs::create_directories(at("out"));
    fs::create_directories(at("Folder.rte/d.ini"));
    // The two bad files stand between the good ones, so a run that stopped at the first failure
    // would leave out/c.ini unwritten.
    const Outcome r = cli({"convert", "--devices", "--out", "out", "--index", "Base.rte/Devices.ini", "A.rte/a.ini",
                       "Missing.rte/b.ini", "Folder.rte/d.ini", "C.rte/c.ini"});
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(get("out/a.ini"), "Base.rte/Devices/A.rte/x\r\n\r\n");
    EXPECT_EQ(get("out/c.ini"), "Base.rte/Devices/C.rte/x\r\n\r\n");
    // Lines are added for the files that were saved, in the order of the arguments.
    EXPECT_EQ(get("Base.rte/Devices.ini"),
              "IncludeFile = Base.rte/Devices/A.rte/a.ini\r\nIncludeFile = Base.rte/Devices/C.rte/c.ini\r\n");
    EXPECT_EQ(r.err, "vantrel-cli: Missing.rte/b.ini: cannot read: No such file or directory\n"
                     "vantrel-cli: Folder.rte/d.ini: cannot read: it is a folder\n");
}

TEST_F(Game, SavesThatFailChangeNothing) {
    put("A.rte/a.ini", "A.rte/x\r\n");
    put("B.rte/a.ini", "B.rte/x\r\n");
    put("Locked.rte/l.ini", "Locked.rte/x\r\n");
    ::chmod(at("Locked.rte/l.ini").c_str(), 0444);
    // Taken before "out" exists, which is why that folder is removed again ahead of the last
    // comparison.
    const auto before = snapshot();
    Outcome r = cli({"convert", "--devices", "--out", "no/such/folder", "A.rte/a.ini"});
    EXPECT_EQ(r.rc, 1);
    EXPECT_NE(r.err.find("A.rte/a.ini: cannot save no/such/folder/a.ini: No such file or directory"), std::string::npos)
        << r.err;
    // A rename over a file asks for write rights on its folder, not on the file, so mode 0444
    // alone would not stop one; the run has to respect the file's own rights.
    r = cli({"convert", "--devices", "--in-place", "Locked.rte/l.ini"});
    EXPECT_EQ(r.rc, 1);
    EXPECT_NE(r.err.find("Locked.rte/l.ini: cannot save Locked.rte/l.ini: Permission denied"), std::string::npos) << r.err;
    // Two FILEs with one name would overwrite each other in DIR: the second is refused.
    fs::create_directories(at("out"));
    r = cli({"convert", "--devices", "--out", "out", "A.rte/a.ini", "B.rte/a.ini"});
    EXPECT_EQ(r.rc, 1);
    EXPECT_NE(r.err.find("B.rte/a.ini: its output out/a.ini is written by an earlier FILE"), std::string::npos) << r.err;
    // The first file's result stands; the refusal of the second neither overwrites nor removes it.
    EXPECT_EQ(get("out/a.ini"), "Base.rte/Devices/A.rte/x\r\n\r\n");
    fs::remove_all(at("out"));
    EXPECT_EQ(snapshot(), before) << "nothing else changed, no temporary file left";
}

TEST_F(Game, ASaveKeepsWhatTheOldFileWas) {
    const std::string converted = "Base.rte/Devices/A.rte/x\r\n\r\n";
    put("A.rte/a.ini", "A.rte/x\r\n");
    // Through a symbolic link the file it points to is written; the link stays a link.
    put("Real/a.ini", "old");
    fs::create_directories(at("Linked"));
    fs::create_symlink(at("Real/a.ini"), at("Linked/a.ini"));
    Outcome r = cli({"convert", "--devices", "--out", "Linked", "A.rte/a.ini"});
    EXPECT_EQ(r.rc, 0) << r.err;
    // Looks at the link itself. A rename onto the name "Linked/a.ini" would have put a regular
    // file in the link's place.
    EXPECT_TRUE(fs::is_symlink(at("Linked/a.ini")));
    EXPECT_EQ(get("Real/a.ini"), converted);
    // A file with two names is written in place: both names see the new bytes.
    put("Hard/a.ini", "old");
    // Replacing by rename would give a.ini a new file and leave other.ini with "old", so the check
    // reads the other name.
    fs::create_hard_link(at("Hard/a.ini"), at("Hard/other.ini"));
    r = cli({"convert", "--devices", "--out", "Hard", "A.rte/a.ini"});
    EXPECT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(get("Hard/other.ini"), converted);
    // A pipe or a device in the output's place is never replaced.
    fs::create_directories(at("Pipe"));
    // Opening a FIFO for writing normally waits for a reader, so a run that simply opened it would
    // hang here.
    ASSERT_EQ(::mkfifo(at("Pipe/a.ini").c_str(), 0644), 0);
    r = cli({"convert", "--devices", "--out", "Pipe", "A.rte/a.ini"});
    EXPECT_EQ(r.rc, 1);
    EXPECT_NE(r.err.find("cannot save Pipe/a.ini"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::is_fifo(at("Pipe/a.ini")));
    EXPECT_EQ(std::distance(fs::directory_iterator(at("Pipe")), fs::directory_iterator()), 1);
    // Names the window takes for devices are no files here either, to read or to write.
    put("con.rte/con.ini", "con.rte/x\r\n");
    // The file does exist on this disk; it is refused by its name, and the extension makes no
    // difference.
    r = cli({"convert", "--devices", "--out", "Pipe", "con.rte/con.ini"});
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(r.err, "vantrel-cli: con.rte/con.ini: cannot read: it names a device, not a file\n");
    r = cli({"convert", "--devices", "--out", "Pipe", "--index", "nul", "A.rte/a.ini"});
    EXPECT_EQ(r.rc, 1);
    // Pipe/a.ini is still a FIFO, so an attempt to save A.rte/a.ini would add a second message.
    // The exact comparison shows that the run ends at the index.
    EXPECT_EQ(r.err, "vantrel-cli: nul: cannot read the index: it names a device, not a file\n");
}

TEST_F(Game, UsageErrorsAndHelp) {
    put("A.rte/a.ini", "A.rte/x\r\n");
    const auto before = snapshot();
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {}, {"convert", "A.rte/a.ini"}, {"convert", "--devices", "--out", "o", "--in-place", "A.rte/a.ini"},
             {"convert", "--devices", "A.rte/a.ini", "A.rte/a.ini"}, {"convert", "--devices", "-x", "A.rte/a.ini"}}) {
        const Outcome r = cli(args);
        EXPECT_EQ(r.rc, 2) << ::testing::PrintToString(args);
        EXPECT_NE(r.err.find("usage: vantrel-cli convert (--devices | --actors)"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    EXPECT_EQ(snapshot(), before);
    const Outcome h = cli({"--help"});
    EXPECT_EQ(h.rc, 0);
    EXPECT_NE(h.out.find("Example"), std::string::npos);
    EXPECT_NE(h.out.find("vantrel-cli convert --devices"), std::string::npos);
    const Outcome v = cli({"--version"});
    EXPECT_EQ(v.rc, 0);
    EXPECT_EQ(v.out, "vantrel-cli 0.2.0\n");
    const Outcome one = cli({"move", "--help"});
    EXPECT_EQ(one.rc, 0);
    EXPECT_EQ(one.out.rfind("usage: vantrel-cli move MODULE.rte", 0), 0u) << one.out;
    EXPECT_EQ(one.out.find("convert"), std::string::npos) << "the move's help is the move's alone";
}

}  // namespace

namespace {

using namespace cli_test;

// A definition with nothing to rewrite leaves as it came, in every output mode; a second run over a
// converted file changes nothing, also where the source folder is the tail of the target's prefix;
// what is kept is said on standard error.
TEST_F(Game, ConvertedFilesAndNothingToRewriteKeepTheirBytes) {
    struct Case {
        const char* file;
        std::vector<std::string> options;
        std::string bytes;  // lone LF, no final line break, 8-bit bytes: none of it may change
    };
    const std::vector<Case> cases = {
        {"Gun.rte/Gun.ini", {"--devices"}, "A = 1\n"},
        {"Gun.rte/Gun.ini", {"--devices"}, "AddDevice = HDFirearm\n\tPresetName = Gun\xe9\n\tMass = 2"},
        {"Gun.rte/Gun.ini", {"--devices"}, "\tFilePath = Base.rte/Devices/Gun.rte/a.png\r\n"},
        {"Ronin.rte/Devices/Shared.ini", {"--devices"}, "\tFilePath = Base.rte/Devices/Devices/Shared/a.png\n"},
        {"x.rte/x.ini", {"--devices", "--source", "a/a/"}, "Base.rte/Devices/a/a/a/ Base.rte/Devices/a/a/a/\r\n"},
    };
    for (const Case& c : cases) {
        put(c.file, c.bytes);
        std::vector<std::string> args = {"convert"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const Outcome toOut = cli([&] { auto a = args; a.push_back(c.file); return a; }());
        EXPECT_EQ(toOut.rc, 0) << c.file << toOut.err;
        EXPECT_EQ(toOut.out, c.bytes) << c.file;
        EXPECT_NE(toOut.err.find(": nothing to rewrite"), std::string::npos) << toOut.err;
        fs::create_directories(at("out"));
        const Outcome toDir = cli([&] { auto a = args; a.insert(a.end(), {"--out", "out", c.file}); return a; }());
        EXPECT_EQ(toDir.rc, 0) << toDir.err;
        EXPECT_EQ(readAll(at("out") / fs::path(c.file).filename()), c.bytes) << c.file;
        EXPECT_EQ(cli([&] { auto a = args; a.insert(a.end(), {"--in-place", c.file}); return a; }()).rc, 0);
        EXPECT_EQ(get(c.file), c.bytes) << c.file;
    }
    // Converted once by the rule, then again: the second run finds nothing to rewrite.
    put("Ronin.rte/Devices/Shared.ini", "\tFilePath = Devices/Shared/a.png\n\tFilePath = Devices/b.png\n");
    ASSERT_EQ(cli({"convert", "--devices", "--in-place", "Ronin.rte/Devices/Shared.ini"}).rc, 0);
    const std::string once = get("Ronin.rte/Devices/Shared.ini");
    EXPECT_EQ(once, "\tFilePath = Base.rte/Devices/Devices/Shared/a.png\n\tFilePath = Base.rte/Devices/Devices/b.png\n\r\n\r\n");  // as "GO!" saves it
    const Outcome again = cli({"convert", "--devices", "--in-place", "Ronin.rte/Devices/Shared.ini"});
    EXPECT_EQ(get("Ronin.rte/Devices/Shared.ini"), once);
    EXPECT_EQ(again.out, "Ronin.rte/Devices/Shared.ini: nothing to rewrite\nIncludeFile = Base.rte/Devices/Devices/Shared.ini\n");
    EXPECT_NE(again.err.find("vantrel-cli: warning: Ronin.rte/Devices/Shared.ini: 4 occurrences of Devices/ already in "
                             "the target folder Base.rte/Devices/Devices/, left as they are\n"),
              std::string::npos)
        << again.err;
}

}  // namespace
