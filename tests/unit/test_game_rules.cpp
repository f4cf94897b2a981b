// The game's rules on a game held in memory: each case a few files, and the findings the game's
// load gives (or none).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/blocks.h"
#include "game/game_loader.h"
#include "game/load_order.h"
#include "game/module_index.h"

namespace game = vantrel::game;

namespace {

// One file of a game in memory: its path from the folder that holds the modules, with forward
// slashes, and its whole content. The tables below build their games from these.
struct File {
    std::string path, bytes;
};

// The load's findings, one line each: "file:line: subject: reason".
std::string findings(game::MemoryTree& tree) {
    // The loader works on the caller's tree, so a case can set up more than file contents first,
    // such as a folder that cannot be listed. Findings are read only once both load() and finish()
    // have run, in that order.
    game::GameLoader loader(tree);
    loader.load();
    loader.finish();
    std::string out;
    for (const game::FileRecord& r : loader.files())
        for (const game::Finding& f : r.findings) {
            out += f.file;
            if (f.line) out.append(":").append(std::to_string(f.line));
            out += ": " + game::findingText(f) + "\n";
        }
    return out;
}

// Builds a fresh tree for each call, so nothing of one case reaches the next. A braced list of
// files selects this overload, since a list cannot bind to the non-const MemoryTree reference of
// the other one.
std::string findings(const std::vector<File>& files) {
    game::MemoryTree tree;
    for (const File& f : files) tree.put(f.path, f.bytes);
    return findings(tree);
}

// The hex escape ends at P, which is no hex digit, so this is four bytes. They are enough for an
// image to count as present, and the load does not hold them against the extension: a.bmp with
// these bytes passes below.
const std::string kPng = "\x89PNG";
// The index of Base.rte for cases whose definitions stand in A.ini. IncludeFile is at depth 0,
// after the DataModule block, and its path begins with the module's folder.
const std::string kBase = "DataModule\n\tModuleName = Base\nIncludeFile = Base.rte/A.ini\n";

TEST(GameRules, BlocksAndComments) {
    struct Case {
        const char* what;
        std::string text;
        // The number is that of the source line, counting lines that yield nothing. Depth is the
        // count of leading TABs, and a line without a value ends in "[]".
        std::string lines;  // "number depth [key] [value]" each
    };
    const std::vector<Case> cases = {
        {"depth by TABs, blanks around key and value off", "A = B\n\tC =  d e \n\t\tF\n",
         "1 0 [A] [B]\n2 1 [C] [d e]\n3 2 [F] []\n"},
        {"// ends the content anywhere, also inside a value", "A = x//y\n//B = c\n\tD = e // f\n",
         "1 0 [A] [x]\n3 1 [D] [e]\n"},
        {"/* */ before a key, over lines, the first */ closes it", "/* a\n/* b */ A = 1\n\t/*x*/B = 2 */\n",
         "2 0 [A] [1]\n3 1 [B] [2 */]\n"},
        {"after =, and after a TAB-ended value; inside a value it is part of it",
         "A = /* c */ 1\nB = 2\t/* over\nlines */\nC = 3 /* kept */\n", "1 0 [A] [1]\n2 0 [B] [2]\n4 0 [C] [3 /* kept */]\n"},
        {"an unclosed /* hides the rest", "A = 1\n/* open\nB = 2\n", "1 0 [A] [1]\n"},
        {"a lone CR, CR LF and LF end lines", "A = 1\rB = 2\r\nC = 3\n\rD = 4",
         "1 0 [A] [1]\n2 0 [B] [2]\n3 0 [C] [3]\n5 0 [D] [4]\n"},
    };
    for (const Case& c : cases) {
        std::string got;
        game::BlockReader r(c.text);
        // One PropertyLine is filled again on every pass until next() returns false, so its key
        // and value are copied into the text before the next call.
        for (game::PropertyLine l; r.next(l);)
            got += std::to_string(l.number) + " " + std::to_string(l.depth) + " [" + std::string(l.key) + "] [" +
                   std::string(l.value) + "]\n";
        // The whole text is compared at once, so a surplus line fails as surely as a missing or
        // wrong one. EXPECT lets the remaining cases run after a failure.
        EXPECT_EQ(got, c.lines) << c.what;
    }
}

// Base.rte comes first, then the official Ronin.rte, then the other modules in byte order, where
// capitals precede small letters: Xrte, Zeta.rte, alpha.rte. Scenes.rte and Metagames.rte close
// the list wherever they stood in the input. Notes is dropped for its ending, while Xrte is kept
// although it has no dot, and Old.rte is dropped as disabled.
TEST(GameRules, LoadOrderAndIndexes) {
    EXPECT_EQ(game::loadOrder({"alpha.rte", "Scenes.rte", "Ronin.rte", "Zeta.rte", "Base.rte", "Old.rte", "Notes",
                               "Metagames.rte", "Xrte"},
                              {"Old.rte"}),
              (std::vector<std::string>{"Base.rte", "Ronin.rte", "Xrte", "Zeta.rte", "alpha.rte", "Scenes.rte",
                                        "Metagames.rte"}));
    // The second DisableMod stands behind //, so Kept.rte stays enabled.
    EXPECT_EQ(game::disabledModules("Settings = X\n\tDisableMod = Old.rte\n//\tDisableMod = Kept.rte\n"),
              (std::vector<std::string>{"Old.rte"}));
    // The name is matched with exact letter case, so INDEX.INI does not serve as an index, even
    // with another .ini file beside it.
    EXPECT_EQ(game::indexFileOf({"INDEX.INI", "a.ini"}), "");
    // When both are there, MergedIndex.ini wins over Index.ini.
    EXPECT_EQ(game::indexFileOf({"Index.ini", "MergedIndex.ini"}), "MergedIndex.ini");
}

TEST(GameRules, IncludeLinesOfAModuleIndex) {
    EXPECT_EQ(game::includeValues("IncludeFile = A.rte/a.ini\n/* IncludeFile = A.rte/b.ini */\n"
                                  "/*\nIncludeFile = A.rte/c.ini\n*/\n\tIncludeFile = A.rte/d.ini\t/* old\n*/\n"),
              (std::vector<std::string>{"A.rte/a.ini", "A.rte/d.ini"}));
    struct Case {
        const char* what;
        std::string text;
        std::string problem;  // how it begins; empty: taken
    };
    // The texts with a NUL are built with an explicit length, because a plain C string would end
    // at the first one: "IncludeFile = A.rte/a" is 21 bytes, and 26 carries the text on past the
    // NUL. A single ESC is reported with its line, nine of them by their count.
    const std::vector<Case> cases = {
        {"plain", "IncludeFile = A.rte/a.ini\n", ""},
        {"a NUL in a value", std::string("IncludeFile = A.rte/a\0.ini\n", 26), "holds NUL bytes"},
        {"an ESC in a value", "IncludeFile = A.rte/\x1b[2Ja.ini\n", "line 1: an IncludeFile value holds a control byte"},
        {"nine ESC bytes", "IncludeFile = A.rte/\x1b\x1b\x1b\x1b\x1b\x1b\x1b\x1b\x1b.ini\n", "holds 9 control bytes"},
        {"UTF-16", std::string("\xFF\xFEI\0n\0", 6), "is UTF-16 text"},
        {"a UTF-8 byte-order mark", "\xEF\xBB\xBFIncludeFile = A.rte/a.ini\n", "begins with a UTF-8 byte-order mark"},
    };
    for (const Case& c : cases) {
        const game::IndexIncludes r = game::readIndexIncludes(c.text);
        // Only the beginning is compared, so the rest of a message may change freely. A case that
        // expects no problem passes this check whatever the message is; the next check is the one
        // that decides it.
        EXPECT_EQ(r.problem.substr(0, c.problem.size()), c.problem) << c.what << ": " << r.problem;
        // A read gives either a problem or include values, never both and never neither. An index
        // with a problem therefore contributes no includes at all.
        EXPECT_EQ(r.problem.empty(), !r.values.empty()) << c.what;
    }
}

TEST(GameRules, FilesAndFrames) {
    struct Case {
        const char* what;
        std::string definition;  // Base.rte/A.ini
        // The files besides Index.ini and A.ini, which the loop adds. For the refused paths, both
        // a.png and a are really there, so those findings come from how the path is written and
        // not from a missing file.
        std::vector<File> files;
        std::string found;
    };
    const std::vector<Case> cases = {
        {"a file there, one missing, one in other letter case",
         "X = Y\n\tFilePath = Base.rte/a.png\n\tFilePath = Base.rte/b.png\n\tFilePath = Base.rte/Sub/C.png\n",
         {{"Base.rte/a.png", kPng}, {"Base.rte/sub/C.png", kPng}},
         "Base.rte/A.ini:3: FilePath = Base.rte/b.png: no such file\n"
         "Base.rte/A.ini:4: FilePath = Base.rte/Sub/C.png: on disk it is Base.rte/sub/C.png: the game compares letter case exactly\n"},
        {"paths the game does not take",
         "X = Y\n\tFilePath = Base.rte/a.png/\n\tFilePath = ./Base.rte/a.png\n\tFilePath = Base.rte/../Base.rte/a.png\n"
         "\tFilePath = Base.rte\\a.png\n\tFilePath = Base.rte//a.png\n\tFilePath = Base.rte/a\n",
         {{"Base.rte/a.png", kPng}, {"Base.rte/a", kPng}},
         "Base.rte/A.ini:2: FilePath = Base.rte/a.png/: names a folder, not a file\n"
         "Base.rte/A.ini:3: FilePath = ./Base.rte/a.png: the game takes no ./ or ../ in a path\n"
         "Base.rte/A.ini:4: FilePath = Base.rte/../Base.rte/a.png: the game takes no ./ or ../ in a path\n"
         "Base.rte/A.ini:5: FilePath = Base.rte\\a.png: the game takes no \\ in a path\n"
         "Base.rte/A.ini:6: FilePath = Base.rte: no such file\n"  // "//" ends the value
         "Base.rte/A.ini:7: FilePath = Base.rte/a: no file extension: the game cannot load it\n"},
        {".png and .bmp, .wav, .ogg and .flac stand for each other",
         "X = Y\n\tFilePath = Base.rte/a.png\n\tFilePath = Base.rte/b.bmp\n\tFilePath = Base.rte/c.wav\n\tFilePath = Base.rte/d.ogg\n",
         {{"Base.rte/a.bmp", kPng}, {"Base.rte/b.png", kPng}, {"Base.rte/c.flac", "fLaC"}, {"Base.rte/d.wav", "RIFF"}},
         ""},
        {"a sprite's frames by its FrameCount anywhere in its block; one frame: the file or Name000",
         "A = MOSParticle\n\tSpriteFile = ContentFile\n\t\tFilePath = Base.rte/S.png\n\tMass = 1\n\tFrameCount = 3\n"
         "B = MOSParticle\n\tSpriteFile = ContentFile\n\t\tFilePath = Base.rte/One.png\n",
         {{"Base.rte/S000.png", kPng}, {"Base.rte/S002.png", kPng}, {"Base.rte/One000.png", kPng}},
         "Base.rte/A.ini:3: FilePath = Base.rte/S.png: frame Base.rte/S001.png: no such file\n"},
        {"an icon's BitmapFile by its FrameCount; without one it loads nothing",
         "A = PieSlice\n\tIcon = Icon\n\t\tFrameCount = 2\n\t\tBitmapFile = ContentFile\n\t\t\tFilePath = Base.rte/I.png\n"
         "\tOther = Icon\n\t\tBitmapFile = ContentFile\n\t\t\tFilePath = Base.rte/Nothing.png\n",
         {{"Base.rte/I000.png", kPng}},
         "Base.rte/A.ini:5: FilePath = Base.rte/I.png: frame Base.rte/I001.png: no such file\n"},
        {"debris by DebrisPieceCount, a background by its FrameCount",
         "A = TerrainDebris\n\tDebrisFile = ContentFile\n\t\tFilePath = Base.rte/D.png\n\tDebrisPieceCount = 2\n"
         "B = SLBackground\n\tBitmapFile = ContentFile\n\t\tFilePath = Base.rte/Sky.png\n",
         {{"Base.rte/D000.png", kPng}, {"Base.rte/D001.png", kPng}, {"Base.rte/Sky.png", kPng}}, ""},
        {"a FrameCount taken over through CopyOf",
         "A = MOSParticle\n\tPresetName = Shell\n\tFrameCount = 2\n\tSpriteFile = ContentFile\n\t\tFilePath = Base.rte/S.png\n"
         "B = MOSParticle\n\tCopyOf = Shell\n\tSpriteFile = ContentFile\n\t\tFilePath = Base.rte/T.png\n",
         {{"Base.rte/S000.png", kPng}, {"Base.rte/S001.png", kPng}, {"Base.rte/T000.png", kPng}},
         "Base.rte/A.ini:9: FilePath = Base.rte/T.png: frame Base.rte/T001.png: no such file\n"},
        {"includes: in their place, missing, in other letter case, at any depth",
         "IncludeFile = Base.rte/B.ini\nX = Y\n\tIncludeFile = Base.rte/Gone.ini\nIncludeFile = Base.rte/c.ini\n",
         {{"Base.rte/B.ini", "Z = W\n\tFilePath = Base.rte/none.png\n"}, {"Base.rte/C.ini", ""}},
         "Base.rte/A.ini:3: IncludeFile = Base.rte/Gone.ini: no such file; the game stops: Failed to open included data "
         "file \"Base.rte/Gone.ini\"\n"
         "Base.rte/A.ini:4: IncludeFile = Base.rte/c.ini: on disk it is Base.rte/C.ini: the game compares letter case "
         "exactly; the game stops\n"
         "Base.rte/B.ini:2: FilePath = Base.rte/none.png: no such file\n"},
    };
    for (const Case& c : cases) {
        // The case is const, so its files are copied before the index and the definition are
        // added.
        std::vector<File> files = c.files;
        files.push_back({"Base.rte/Index.ini", kBase});
        files.push_back({"Base.rte/A.ini", c.definition});
        EXPECT_EQ(findings(files), c.found) << c.what;
    }
}

// a.png is found although its folder refuses to be listed, and b.png is still reported missing. A
// load that took an unlistable folder for an empty one would report both, and one that skipped
// such folders would report neither.
TEST(GameRules, AFolderEnteredButNotListedStillHoldsItsFiles) {
    game::MemoryTree tree;
    tree.put("Base.rte/Index.ini", kBase);
    tree.put("Base.rte/A.ini", "X = Y\n\tFilePath = Base.rte/Locked/a.png\n\tFilePath = Base.rte/Locked/b.png\n");
    tree.put("Base.rte/Locked/a.png", kPng);
    tree.unlistable("Base.rte/Locked");
    EXPECT_EQ(findings(tree), "Base.rte/A.ini:3: FilePath = Base.rte/Locked/b.png: no such file\n");
}

}  // namespace

namespace {

// The index of a module with its one definition.
File indexOf(const std::string& module, const std::string& extra = "") {
    return {module + "/Index.ini", "DataModule\n\tModuleName = " + module + "\n" + extra + "IncludeFile = " + module +
                                       "/" + module.substr(0, module.size() - 4) + ".ini\n"};
}

// Forms the same path that indexOf includes, so the two must change together; otherwise the index
// would point to a file that is not there.
File definitionOf(const std::string& module, const std::string& text) {
    return {module + "/" + module.substr(0, module.size() - 4) + ".ini", text};
}

TEST(GameRules, PresetsAndModules) {
    struct Case {
        const char* what;
        std::vector<File> files;
        std::string found;
    };
    const std::string gun = "AddDevice = HDFirearm\n\tPresetName = Gun\n";
    const std::vector<Case> cases = {
        {"a preset of this file, defined before and after its copy",
         {indexOf("Base.rte"),
          definitionOf("Base.rte", gun + "AddDevice = HDFirearm\n\tCopyOf = Gun\n\tPresetName = Gun B\n"
                                         "AddDevice = HDFirearm\n\tCopyOf = Late\n"
                                         "AddDevice = HDFirearm\n\tPresetName = Late\n")},
         "Base.rte/Base.ini:7: CopyOf = Late: no HDFirearm of that name is loaded here: defined later in this file, at line 8\n"},
        {"a preset the index includes after the file that copies it; the block ends before it is registered",
         {{"Base.rte/Index.ini", "IncludeFile = Base.rte/Devices.ini\nIncludeFile = Base.rte/Actors/Shared.ini\n"},
          {"Base.rte/Devices.ini", "AddDevice = HDFirearm\n\tPresetName = Self\n\tCopyOf = Self\n"
                                   "AddDevice = HDFirearm\n\tCopyOf = Null Path\n"},
          {"Base.rte/Actors/Shared.ini", "AddDevice = HDFirearm\n\tPresetName = Null Path\n"}},
         "Base.rte/Devices.ini:3: CopyOf = Self: no HDFirearm of that name is loaded here: defined later in this file, at line 1\n"
         "Base.rte/Devices.ini:5: CopyOf = Null Path: no HDFirearm of that name is loaded here: defined later in this "
         "module, in Base.rte/Actors/Shared.ini:1, which Base.rte/Index.ini includes after Base.rte/Devices.ini\n"},
        {"an official module loaded later; official modules are looked in from any module",
         {indexOf("Base.rte"), definitionOf("Base.rte", "AddDevice = HDFirearm\n\tCopyOf = Rocket MK1\n"),
          indexOf("Ronin.rte"), definitionOf("Ronin.rte", "AddDevice = HDFirearm\n\tPresetName = Rocket MK1\n"),
          indexOf("Zeta.rte"), definitionOf("Zeta.rte", "AddDevice = HDFirearm\n\tCopyOf = Rocket MK1\n")},
         "Base.rte/Base.ini:2: CopyOf = Rocket MK1: no HDFirearm of that name is loaded here: defined in Ronin.rte, which "
         "loads after Base.rte\n"},
        {"another module by name (letter case and .rte aside); unnamed, only official ones are looked in",
         {indexOf("Zeta.rte"), definitionOf("Zeta.rte", gun), indexOf("alpha.rte"),
          definitionOf("alpha.rte", "AddDevice = HDFirearm\n\tCopyOf = ZETA/Gun\nAddDevice = HDFirearm\n\tCopyOf = "
                                    "zeta.RTE/Gun\nAddDevice = HDFirearm\n\tCopyOf = Gun\n")},
         "alpha.rte/alpha.ini:6: CopyOf = Gun: no HDFirearm of that name is loaded here: defined in Zeta.rte "
         "(Zeta.rte/Zeta.ini:1), which is not looked in from here: name it Zeta.rte/Gun\n"},
        {"a module loaded later, by name; a module not there: every loaded one is looked in",
         {indexOf("Zeta.rte"), definitionOf("Zeta.rte", gun + "AddDevice = HDFirearm\n\tCopyOf = alpha.rte/Knife\n"),
          indexOf("alpha.rte"),
          definitionOf("alpha.rte", "AddDevice = HDFirearm\n\tPresetName = Knife\n\tCopyOf = Gone.rte/Gun\n")},
         "Zeta.rte/Zeta.ini:4: CopyOf = alpha.rte/Knife: no HDFirearm of that name is loaded here: defined in alpha.rte, "
         "which loads after Zeta.rte\n"},
        {"another class, other letter case, nowhere; a preset name written with its module is stored without it",
         {indexOf("Base.rte"),
          definitionOf("Base.rte", "AddDevice = HDFirearm\n\tPresetName = Base.rte/Gun\nAddDevice = HDFirearm\n\tCopyOf "
                                   "= Gun\nAddActor = AHuman\n\tCopyOf = Gun\nAddDevice = HDFirearm\n\tCopyOf = gun\n"
                                   "AddDevice = HDFirearm\n\tCopyOf = Nothing\n")},
         "Base.rte/Base.ini:6: CopyOf = Gun: no AHuman of that name is loaded here: defined only as another class: "
         "HDFirearm at Base.rte/Base.ini:1\n"
         "Base.rte/Base.ini:8: CopyOf = gun: no HDFirearm of that name is loaded here: defined only in other letter case: "
         "\"Gun\" at Base.rte/Base.ini:1 (the game compares letter case exactly)\n"
         "Base.rte/Base.ini:10: CopyOf = Nothing: no HDFirearm of that name is loaded here: defined nowhere\n"},
        {"a module the settings disable is not read; MergedIndex.ini is read instead of Index.ini; INDEX.INI is none",
         {{"Base.rte/Index.ini", "IncludeFile = Base.rte/Settings.ini\n"},
          {"Base.rte/Settings.ini", "Settings = S\n\tDisableMod = Old.rte\n"},
          {"Old.rte/Index.ini", "IncludeFile = Old.rte/Gone.ini\n"},
          {"Merged.rte/Index.ini", "IncludeFile = Merged.rte/Gone.ini\n"},
          {"Merged.rte/MergedIndex.ini", "AddDevice = HDFirearm\n\tPresetName = Merged Gun\n"},
          {"Upper.rte/INDEX.INI", "IncludeFile = Upper.rte/Gone.ini\n"}},
         ""},
        {"Require: a module loaded before, one loaded after, one not there",
         {indexOf("Base.rte"), definitionOf("Base.rte", ""), indexOf("Zeta.rte", "\tRequire = Base.rte\n\tRequire = "
                                                                                 "alpha.rte\n\tRequire = Gone.rte\n"),
          definitionOf("Zeta.rte", ""), indexOf("alpha.rte"), definitionOf("alpha.rte", "")},
         "Zeta.rte/Index.ini:4: Require = alpha.rte: alpha.rte loads after this module: the game stops\n"
         "Zeta.rte/Index.ini:5: Require = Gone.rte: no such module is loaded: the game stops\n"},
        {"a folder X.rte inside a module is no module: its presets are the including module's",
         {{"Base.rte/Index.ini", "IncludeFile = Base.rte/Devices/Gun.rte/Gun.ini\nIncludeFile = Base.rte/B.ini\n"},
          {"Base.rte/Devices/Gun.rte/Gun.ini", gun},
          {"Base.rte/B.ini", "AddDevice = HDFirearm\n\tCopyOf = Gun\nAddDevice = HDFirearm\n\tCopyOf = Base.rte/Gun\n"
                             "AddDevice = HDFirearm\n\tCopyOf = Gun.rte/Gun\n"}},
         ""},
    };
    // Each case loads its own set of modules from nothing, so equal names such as Gun in different
    // cases cannot meet.
    for (const Case& c : cases) EXPECT_EQ(findings(c.files), c.found) << c.what;
}

// Hundreds of presets in a module, some of one name twice or in other classes: each found as the game
// finds it (the later of one class and name), however many came before.
TEST(GameRules, ManyPresetsOfAModule) {
    std::string text;
    for (int k = 0; k < 600; ++k) text += "AddDevice = HDFirearm\n\tPresetName = Gun " + std::to_string(k) + "\n";
    // Gun 7 now exists as two classes, and as HDFirearm twice. The different FrameCounts show
    // which one a copy took: 1 from AHuman, 2 from the later HDFirearm, none from the first.
    text += "AddActor = AHuman\n\tPresetName = Gun 7\n\tFrameCount = 1\n";
    text += "AddDevice = HDFirearm\n\tPresetName = Gun 7\n\tFrameCount = 2\n";
    for (const char* copy : {"Gun 0", "Gun 599", "Gun 600", "Gun 7"})
        text += std::string("AddDevice = HDFirearm\n\tCopyOf = ") + copy + "\n";
    text += "AddDevice = HDFirearm\n\tCopyOf = Gun 7\n\tSpriteFile = ContentFile\n\t\tFilePath = Base.rte/Gun.png\n";
    // The AHuman's count of 1 lets Man.png stand as it is. Taking the HDFirearm of the same name
    // would ask for two numbered frames and add a finding.
    text += "AddActor = AHuman\n\tCopyOf = Gun 7\n\tSpriteFile = ContentFile\n\t\tFilePath = Base.rte/Man.png\n";
    EXPECT_EQ(findings({indexOf("Base.rte"), definitionOf("Base.rte", text), {"Base.rte/Gun000.png", kPng},
                        {"Base.rte/Man.png", kPng}}),
              "Base.rte/Base.ini:1212: CopyOf = Gun 600: no HDFirearm of that name is loaded here: defined nowhere\n"
              "Base.rte/Base.ini:1218: FilePath = Base.rte/Gun.png: frame Base.rte/Gun001.png: no such file\n");
}

}  // namespace
