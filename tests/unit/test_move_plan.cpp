// The move's plan as values: which references to a module a move rewrites, the names it works with,
// the mark it leaves and reads back, and the include lines it adds.
#include <gtest/gtest.h>

#include "game/move_plan.h"

namespace {

using namespace vantrel::game;

// Checks the planning half of a move on plain strings, with no disk involved. The shared names are
// built with an empty game folder, so rewritten paths start at Base.rte, and the rewriting,
// streaming and include line tests all compare against that one prefix. ReferenceRewrite,
// Fingerprint and ModuleNameScan take their text in pieces, and each is fed several piece sizes
// that must give the same result. Two of them are told where the text ends before their result is
// read: the rewriter by finish, the scan by an empty feed.
const MoveNames kGun = moveNames("", Category::Devices, "Gun.rte", {});

TEST(MovePlan, AReferenceIsRewrittenWhereAPathStartsAndNowhereElse) {
    struct Case {
        const char* text;
        const char* rewritten;
    };
    // A path may start at the beginning of the text or after a space, equals sign, quote, bracket,
    // comma or line break. A letter or slash before the name rules it out, which also leaves an
    // already moved path alone, so a second rewrite does not double the prefix. The bare name
    // without a slash stays too.
    const Case cases[] = {
        {"\tFilePath = Gun.rte/a.png\n", "\tFilePath = Base.rte/Devices/Gun.rte/a.png\n"},
        {"FilePath=Gun.rte/a.png", "FilePath=Base.rte/Devices/Gun.rte/a.png"},
        {"Gun.rte/a.png", "Base.rte/Devices/Gun.rte/a.png"},
        {"dofile(\"Gun.rte/a.lua\") require('Gun.rte/b')", "dofile(\"Base.rte/Devices/Gun.rte/a.lua\") require('Base.rte/Devices/Gun.rte/b')"},
        {"x = {Gun.rte/a.lua,Gun.rte/b.lua}", "x = {Base.rte/Devices/Gun.rte/a.lua,Base.rte/Devices/Gun.rte/b.lua}"},
        {"\tFilePath = BigGun.rte/shell.png\n", "\tFilePath = BigGun.rte/shell.png\n"},
        {"\tFilePath = Other.rte/Gun.rte/a.png\n", "\tFilePath = Other.rte/Gun.rte/a.png\n"},
        {"\tFilePath = Base.rte/Devices/Gun.rte/a.png\n", "\tFilePath = Base.rte/Devices/Gun.rte/a.png\n"},
        {"\tModuleName = Gun.rte\n", "\tModuleName = Gun.rte\n"},
        {"a\nGun.rte/x\r\nGun.rte/y", "a\nBase.rte/Devices/Gun.rte/x\r\nBase.rte/Devices/Gun.rte/y"},
    };
    for (const Case& c : cases) EXPECT_EQ(rewriteReferences(c.text, kGun), c.rewritten) << c.text;
}

TEST(MovePlan, ATextInPiecesIsRewrittenAsAWholeOne) {
    std::string text;
    for (int k = 0; k < 200; ++k) text += "\tFilePath = Gun.rte/f" + std::to_string(k) + ".png // BigGun.rte/x\n";
    const std::string whole = rewriteReferences(text, kGun);
    // Pieces of 1, 3 and 7 bytes are shorter than "Gun.rte/", which has 8, so every reference is
    // split between feeds, as is the BigGun.rte that must stay.
    for (std::size_t piece : {1u, 3u, 7u, 64u, 1000u}) {
        ReferenceRewrite r(kGun.search, kGun.replacement, kGun.keep);
        std::string out;
        for (std::size_t p = 0; p < text.size(); p += piece) r.feed(text.substr(p, piece), out);
        r.finish(out);
        EXPECT_EQ(out, whole) << piece;
    }
}

TEST(MovePlan, TheMovesOwnNamesAreShortAndItsOwn) {
    // The name is 255 bytes long, so a temp or removal name that contained it would break the
    // limit of 40 below.
    const std::string longName = std::string(251, 'L') + ".rte";
    const MoveNames a = moveNames("/games/cc", Category::Actors, longName, {}), b = moveNames("x/../cc", Category::Devices, "Gun.rte", {});
    EXPECT_EQ(a.target, "/games/cc/Base.rte/Actors/" + longName);
    EXPECT_EQ(a.index, "/games/cc/Base.rte/Actors.ini");
    EXPECT_LT(a.temp.size() - a.categoryFolder.size(), 40u);
    EXPECT_LT(a.removal.size() - a.game.size(), 40u);
    // Only the parts after the category folders are compared, because the folders differ anyway
    // and would hide two equal temp names.
    EXPECT_NE(a.temp.substr(a.categoryFolder.size()), b.temp.substr(b.categoryFolder.size()));
    EXPECT_EQ(b.source, "cc/Gun.rte");
    EXPECT_EQ(fromGame(a, a.target + "/Gun.ini"), "Base.rte/Actors/" + longName + "/Gun.ini");
    EXPECT_EQ(normalPath("./a//b/../c/"), "a/c");
    // A leading ".." in a relative path has nothing to cancel and is kept; directly under the root
    // it is dropped.
    EXPECT_EQ(normalPath("../../a"), "../../a");
    EXPECT_EQ(normalPath("/../a"), "/a");
}

TEST(MovePlan, AMarkIsReadBackAndACutOneIsNoMark) {
    MoveMark m;
    m.module = "Big Gun.rte";
    m.complete = true;
    // The second entry has a space in its path, a negative number and a value above the signed
    // 64-bit range, all of which must survive the text form.
    m.entries = {{"Gun", true, 0, 0, 0, 0}, {"Gun/My Gun.ini", false, 12, -5, 0xfeedfacecafebeefULL, 40}};
    const std::string bytes = writeMark(m);
    EXPECT_EQ(readMark(bytes), m);
    for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
        const auto part = readMark(bytes.substr(0, cut));
        // A cut text may still read as a mark, but then with fewer than the two entries written.
        EXPECT_TRUE(!part || part->entries.size() < m.entries.size()) << cut;
    }
    EXPECT_FALSE(readMark("// Pistol.ini\n"));
}

TEST(MovePlan, AFingerprintIsTheSameHoweverItsBytesAreCut) {
    std::string bytes;
    for (int k = 0; k < 1000; ++k) bytes += static_cast<char>(k * 7 + k / 3);
    Fingerprint whole;
    whole.feed(bytes);
    // 8 divides the 1000 bytes evenly, while 3 leaves 1 byte and 13 leaves 12 for the last feed.
    for (std::size_t piece : {1u, 3u, 8u, 13u}) {
        Fingerprint cut;
        for (std::size_t p = 0; p < bytes.size(); p += piece) cut.feed(std::string_view(bytes).substr(p, piece));
        EXPECT_EQ(cut.value(), whole.value()) << piece;
    }
    Fingerprint shorter, changed;
    shorter.feed(bytes.substr(0, 999));
    // The bit is flipped only after the other two fingerprints were fed, so each differs from the
    // whole in one way: length or content.
    bytes[500] ^= 1;
    changed.feed(bytes);
    EXPECT_NE(shorter.value(), whole.value());
    EXPECT_NE(changed.value(), whole.value());
}

TEST(MovePlan, IncludeLinesAreRewrittenOnceAndNeverTheModulesOwnIndex) {
    // The repeated Gun.ini gives one line, the module's Index.ini gives none, and the Base.rte
    // path passes unchanged.
    const std::vector<std::string> values = {"Gun.rte/Gun.ini", "Gun.rte/Index.ini", "Gun.rte/Gun.ini", "Base.rte/Shared.ini"};
    EXPECT_EQ(includeLines(values, kGun, true),
              (std::vector<std::string>{"IncludeFile = Base.rte/Devices/Gun.rte/Gun.ini", "IncludeFile = Base.rte/Shared.ini"}));
}

TEST(MovePlan, AScriptNamingTheModuleAloneIsFoundOnItsLine) {
    const std::string text = "local a = \"Gun.rte/x.lua\"\n\nCreateAEmitter(\"x\", \"Gun.rte\")\nlocal b = 'Gun.rte'";
    for (std::size_t piece : {1u, 5u, 1000u}) {
        ModuleNameScan scan("Gun.rte", "Gun.rte/a.lua");
        for (std::size_t p = 0; p < text.size(); p += piece) scan.feed(text.substr(p, piece));
        scan.feed({});
        ASSERT_EQ(scan.found.size(), 2u) << piece;
        // 27 characters cover the file, line number, quoted name and the space after it; the rest
        // of the message is left open.
        EXPECT_EQ(scan.found[0].substr(0, 27), "Gun.rte/a.lua:3: \"Gun.rte\" ") << piece;
        EXPECT_EQ(scan.found[1].substr(0, 27), "Gun.rte/a.lua:4: 'Gun.rte' ") << piece;
    }
}

}  // namespace
