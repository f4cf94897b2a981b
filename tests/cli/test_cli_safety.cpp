// The built vantrel-cli on files that are already (partly) converted, files that are no definitions,
// and command lines that would write one file twice or over the index: each run is one operation,
// checked before it writes, and a second run changes nothing.
#include <sys/stat.h>

#include "cli_game.h"

namespace {

using namespace cli_test;

// A definition as the game ships them: TABs, lone LF, a comment and 8-bit text. (What "GO!" saves of
// a text that ends in a lone LF ends in LF, CR LF, CR LF.)
const std::string kHead = "// Pistol, caf\xe9 edition\nAddDevice = HDFirearm\n\tPresetName = Pistol\n";
// Has LF ends and lacks the pistol's line, so a first run gives exactly kIndex + kLine + "\n".
const std::string kIndex = "// Devices\nIncludeFile = Base.rte/Devices/Shells.ini\n";
// Without a line end, since it is compared both with the index and with messages that go on after
// it.
const std::string kLine = "IncludeFile = Base.rte/Devices/Pistol.rte/Pistol.ini";

// The definition already lies in the folder it is converted for, so the include line names the
// very file that is rewritten in place.
TEST_F(Game, AConvertedOccurrenceStaysAndASecondRunChangesNothing) {
    struct Case {
        const char* name;
        std::string before, after;  // after the first run, in place
    };
    // In the second row the reference behind "Base.rte/Devices/" is kept and the bare one is
    // rewritten. The last two rows have nothing to rewrite, so they come back byte for byte,
    // without the line ends a rewritten text gains.
    const std::vector<Case> cases = {
        {"unconverted", kHead + "\tFilePath = Pistol.rte/a.png\n",
         kHead + "\tFilePath = Base.rte/Devices/Pistol.rte/a.png\n\r\n\r\n"},
        {"partly converted", kHead + "\tFilePath = Base.rte/Devices/Pistol.rte/a.png\n\tSound = Pistol.rte/b.wav\n",
         kHead +
             "\tFilePath = Base.rte/Devices/Pistol.rte/a.png\n\tSound = Base.rte/Devices/Pistol.rte/b.wav\n\r\n\r\n"},
        {"converted, no final line end", kHead + "\tFilePath = Base.rte/Devices/Pistol.rte/a.png",
         kHead + "\tFilePath = Base.rte/Devices/Pistol.rte/a.png"},
        {"nothing of the module", kHead + "\tCopyOf = Base.rte/Door A\n", kHead + "\tCopyOf = Base.rte/Door A\n"},
    };
    for (const Case& c : cases) {
        put("Base.rte/Devices.ini", kIndex);
        put("Base.rte/Devices/Pistol.rte/Pistol.ini", c.before);
        const std::vector<std::string> args = {
            "convert",     "--devices", "--in-place",           "--source",
            "Pistol.rte/", "--index",   "Base.rte/Devices.ini", "Base.rte/Devices/Pistol.rte/Pistol.ini"};
        Outcome r = cli(args);
        EXPECT_EQ(r.rc, 0) << c.name << r.err;
        EXPECT_EQ(get("Base.rte/Devices/Pistol.rte/Pistol.ini"), c.after) << c.name;
        // Both sides are truth values: the message has to appear exactly when the row's text is
        // the same before and after.
        EXPECT_EQ(r.out.find("nothing to rewrite") != std::string::npos, c.before == c.after) << c.name << r.out;
        // Covers the definition and the index together, so the second run may touch neither.
        const auto once = snapshot();
        r = cli(args);
        EXPECT_EQ(r.rc, 0) << c.name << r.err;
        EXPECT_EQ(snapshot(), once) << c.name << ": the second run changed something";
        EXPECT_EQ(r.out,
                  "Base.rte/Devices/Pistol.rte/Pistol.ini: nothing to rewrite\n" + kLine + " (already present)\n")
            << c.name;
        // After two runs the line is there once.
        EXPECT_EQ(get("Base.rte/Devices.ini"), kIndex + kLine + "\n") << c.name;
    }
    // To standard output and to another folder a second run gives the same bytes again.
    put("Pistol.rte/Pistol.ini", kHead + "\tFilePath = Pistol.rte/a.png\n");
    const Outcome a = cli({"convert", "--devices", "Pistol.rte/Pistol.ini"});
    // The source file is not changed in this mode, so the extra line ends are added to the same
    // text again and do not pile up.
    EXPECT_EQ(cli({"convert", "--devices", "Pistol.rte/Pistol.ini"}).out, a.out);
    fs::create_directories(at("out"));
    EXPECT_EQ(cli({"convert", "--devices", "--out", "out", "Pistol.rte/Pistol.ini"}).rc, 0);
    const auto once = snapshot();
    // This run finds its own earlier output in the folder and has to overwrite it with equal
    // bytes.
    EXPECT_EQ(cli({"convert", "--devices", "--out", "out", "Pistol.rte/Pistol.ini"}).rc, 0);
    EXPECT_EQ(snapshot(), once);
}

TEST_F(Game, WhatIsNoDefinitionIsLeftAsItIs) {
    struct Case {
        const char* name;
        std::string bytes, message;
    };
    const std::string nul = "vantrel-cli: X.rte/x.ini: holds NUL bytes, not a definition; left as it is\n";
    // The UTF-16 row passes its length, 2 bytes of mark and 10 characters of 2 bytes, because a
    // plain C string would end at the first NUL; its literal is split since the "A" would
    // otherwise be read as a hex digit of \xfe. The last row holds 01 to 08, 0b, 0c and 0e, the 11
    // bytes its message counts.
    const std::vector<Case> cases = {
        {"a NUL in a line", "A = X.rte/a\r\nB = X.r\0te/b X.rte/c\r\n" + std::string(1, '\0'), nul},
        {"UTF-16 with its byte-order mark",
         std::string("\xff\xfe"
                     "A\0 \0=\0 \0X\0.\0r\0t\0e\0/\0",
                     22),
         nul},
        {"control bytes of a binary", "X.rte/\x01\x02\x03\x04\x05\x06\x07\x08\x0b\x0c\x0e",
         "vantrel-cli: X.rte/x.ini: holds 11 control bytes, not a text; left as it is\n"},
    };
    for (const Case& c : cases) {
        put("X.rte/x.ini", c.bytes);
        put("Y.rte/y.ini", "A = Y.rte/a\n");
        put("Base.rte/Devices.ini", kIndex);
        // The refused file comes first, so the good one is reached only if the run goes on after
        // it.
        const Outcome r = cli(
            {"convert", "--devices", "--in-place", "--index", "Base.rte/Devices.ini", "X.rte/x.ini", "Y.rte/y.ini"});
        EXPECT_EQ(r.rc, 1) << c.name;
        EXPECT_EQ(r.err, c.message) << c.name;
        EXPECT_EQ(get("X.rte/x.ini"), c.bytes) << c.name;
        EXPECT_EQ(get("Y.rte/y.ini"), "A = Base.rte/Devices/Y.rte/a\n\r\n\r\n") << c.name << ": the other FILE goes on";
        // The refused file gets no include line.
        EXPECT_EQ(get("Base.rte/Devices.ini"), kIndex + "IncludeFile = Base.rte/Devices/Y.rte/y.ini\n") << c.name;
        // An index like that is refused before anything is written.
        put("Base.rte/Devices.ini", c.bytes);
        // The run above converted this file, so it is put back; otherwise there would be nothing
        // to rewrite and an unchanged file would prove little.
        put("Y.rte/y.ini", "A = Y.rte/a\n");
        const auto before = snapshot();
        const Outcome i = cli({"convert", "--devices", "--in-place", "--index", "Base.rte/Devices.ini", "Y.rte/y.ini"});
        EXPECT_EQ(i.rc, 1) << c.name;
        // Just the part that the messages for NUL bytes and for control bytes have in common.
        EXPECT_NE(i.err.find("Base.rte/Devices.ini: holds "), std::string::npos) << c.name << i.err;
        EXPECT_EQ(snapshot(), before) << c.name;
    }
}

TEST_F(Game, NamesThatWouldWriteOneFileTwiceAreRefusedBeforeAnyWrite) {
    put("P/x.ini", "A = P/a\n");
    put("X/Devices.ini", "A = X/a\n");
    put("Base.rte/Devices.ini", kIndex);
    fs::create_symlink(at("P/x.ini"), at("link.ini"));
    const auto before = snapshot();
    // The first three rows make the index an output too: by its own name, through a link, and as
    // "Base.rte" joined with "Devices.ini". The next three name one FILE in two spellings. The
    // last two have control characters in the name; a line feed there would put a second line into
    // the index.
    const std::vector<std::vector<std::string>> cases = {
        {"--in-place", "--index", "P/x.ini", "P/x.ini"},
        {"--in-place", "--index", "link.ini", "P/x.ini"},
        {"--out", "Base.rte", "--index", "Base.rte/Devices.ini", "X/Devices.ini"},
        {"--in-place", "P/x.ini", "./P/x.ini"},
        {"--in-place", "P/x.ini", "P/../P/x.ini"},
        {"--in-place", "P/x.ini", "link.ini"},
        {"--in-place", "--index", "Base.rte/Devices.ini", "Evil\nIncludeFile = Evil.ini"},
        {"--in-place", "\x1b]0;pwned\x07.ini"},
    };
    // Taken by value, because the command and --devices are put in front of each row's arguments.
    for (std::vector<std::string> args : cases) {
        args.insert(args.begin(), {"convert", "--devices"});
        const Outcome r = cli(args);
        // Exit code 2 marks these as errors of the command line, found before any file is
        // converted.
        EXPECT_EQ(r.rc, 2) << ::testing::PrintToString(args) << r.err;
        EXPECT_NE(r.err.find("usage: "), std::string::npos) << r.err;
        // The name has to be shown, if at all, without its raw escape byte, which a terminal would
        // act on.
        EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << "an escape reached the terminal";
        EXPECT_EQ(snapshot(), before) << ::testing::PrintToString(args);
    }
}

TEST_F(Game, FilesThatAreNoDefinitionsOnADisk) {
    put("Base.rte/Devices.ini", kIndex);
    // Opening a FIFO for reading normally waits for a writer, so the run must recognise it without
    // a plain open.
    ASSERT_EQ(::mkfifo(at("pipe.ini").c_str(), 0644), 0);
    struct Case {
        std::vector<std::string> files;
        std::string message;
    };
    // Files under /proc present themselves as regular files although the kernel makes up their
    // content on reading, so the second row needs a check beyond the file type and has its own
    // message.
    const std::vector<Case> cases = {
        {{"pipe.ini"}, "vantrel-cli: pipe.ini: cannot read: it is not a regular file\n"},
        {{"/proc/self/status"}, "it is not a file at rest on a disk\n"},
        // After "--" every argument is a FILE, --help too.
        {{"--", "--help"}, "vantrel-cli: --help: cannot read: No such file or directory\n"},
    };
    for (const Case& c : cases) {
        // The row's arguments are appended last, so a "--" among them comes after the options and
        // does not disable them.
        std::vector<std::string> args = {"convert", "--devices", "--out", ".", "--index", "Base.rte/Devices.ini"};
        args.insert(args.end(), c.files.begin(), c.files.end());
        const Outcome r = cli(args);
        EXPECT_EQ(r.rc, 1) << c.message;
        // A FILE that cannot be read yields no include line.
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(get("Base.rte/Devices.ini"), kIndex);
    }
    // A read-only index is found before FILE is written.
    put("P.rte/p.ini", "A = P.rte/a\n");
    ::chmod(at("Base.rte/Devices.ini").c_str(), 0444);
    if (::access(at("Base.rte/Devices.ini").c_str(), W_OK) == 0) ::chmod(at("Base.rte/Devices.ini").c_str(), 0444);
    const Outcome r = cli({"convert", "--devices", "--in-place", "--index", "Base.rte/Devices.ini", "P.rte/p.ini"});
    EXPECT_EQ(r.rc, 1);
    EXPECT_NE(r.err.find("Base.rte/Devices.ini: cannot save the index: Permission denied"), std::string::npos) << r.err;
    // The definition is still unconverted, which shows that the index was tested for writing
    // first.
    EXPECT_EQ(get("P.rte/p.ini"), "A = P.rte/a\n");
}

TEST_F(Game, AFileInTheRootHasNoFolderToTake) {
    // The process id keeps test runs that go on at the same time from using one name.
    const std::string root = "/vantrel-cli-root-" + std::to_string(::getpid()) + ".ini";
    if (::access("/", W_OK) != 0) GTEST_SKIP() << "the root folder is not writable here";
    writeAll(root, "A = x\n");
    const Outcome r = cli({"convert", "--devices", root});
    // Removed ahead of the checks, so nothing stays in the root folder whatever they find.
    fs::remove(root);
    EXPECT_EQ(r.rc, 1);
    EXPECT_NE(r.err.find("there is no folder to take as the source"), std::string::npos) << r.err;
    // One folder below the root the folder is taken as anywhere else.
    const fs::path dir = "/vantrel-cli-root-" + std::to_string(::getpid());
    writeAll(dir / "x.ini", "A = " + dir.filename().string() + "/x\n");
    const Outcome d = cli({"convert", "--devices", (dir / "x.ini").string()});
    fs::remove_all(dir);
    EXPECT_EQ(d.rc, 0) << d.err;
    // The folder's own name is the source: with process id 7, "vantrel-cli-root-7/x" becomes
    // "Base.rte/Devices/vantrel-cli-root-7/x". The LF of the input is followed by two CR LF.
    EXPECT_EQ(d.out, "A = Base.rte/Devices/" + dir.filename().string() + "/x\n\r\n\r\n");
    EXPECT_EQ(d.err, "IncludeFile = Base.rte/Devices/" + dir.filename().string() + "/x.ini\n");
}

TEST_F(Game, RunsAtOnceOnOneIndexBothLandTheirLines) {
    // A clash depends on timing and may not show in one round, so the race is run five times, each
    // from a fresh index.
    for (int attempt = 0; attempt < 5; ++attempt) {
        put("Base.rte/Devices.ini", kIndex);
        std::vector<pid_t> runs;
        for (int k = 0; k < 3; ++k) {
            std::string m = "M";  // appended, not "M" + s: GCC 12 misreads that as an overlapping copy
            m += std::to_string(k) + ".rte";
            put(m + "/m.ini", "A = " + m + "/a\n");
            // All three are started before any is waited for. The number given as the last
            // argument is passed to finish again, to pair each run with its result.
            runs.push_back(
                start({"convert", "--devices", "--in-place", "--index", "Base.rte/Devices.ini", m + "/m.ini"},
                      std::to_string(k)));
        }
        for (int k = 0; k < 3; ++k) EXPECT_EQ(finish(runs[k], std::to_string(k)).rc, 0);
        const std::string index = get("Base.rte/Devices.ini");
        // A run that read the index before another saved it and wrote its own copy afterwards
        // would drop the other's line. The order of the lines depends on which run comes first, so
        // it is not checked.
        for (int k = 0; k < 3; ++k)
            EXPECT_NE(index.find("Base.rte/Devices/M" + std::to_string(k) + ".rte/m.ini\n"), std::string::npos)
                << index;
    }
}

}  // namespace
