// A move checked in memory before anything is written: what resolves today and would not after it,
// and the rewrite of the moved module's preset names.
#include <gtest/gtest.h>

#include "game/after_move.h"

namespace game = vantrel::game;

namespace {

// Turns the list into one text, a line per reference, so a test checks order, place, reason and
// remedy in one comparison. The remedy appears in brackets only when there is one, and an empty
// list gives "", meaning nothing is lost.
std::string described(const std::vector<game::LostReference>& lost) {
    std::string s;
    for (const game::LostReference& l : lost)
        s += l.file + ":" + std::to_string(l.line) + ": " + l.subject + ": " + l.reason +
             (l.remedy.empty() ? "" : " (" + l.remedy + ")") + "\n";
    return s;
}

// Base.rte with its devices before its actors, Ronin.rte after it, and the add-on Gun.rte.
game::MemoryTree aGame() {
    game::MemoryTree t;
    // The order of these two lines matters: what Actors.ini brings in is not yet loaded while
    // Devices.ini is read.
    t.put("Base.rte/Index.ini", "IncludeFile = Base.rte/Devices.ini\nIncludeFile = Base.rte/Actors.ini\n");
    t.put("Base.rte/Devices.ini", "IncludeFile = Base.rte/Devices/Pistol.ini\n");
    t.put("Base.rte/Devices/Pistol.ini", "AddDevice = HDFirearm\n\tPresetName = Pistol\n");
    t.put("Base.rte/Actors.ini", "IncludeFile = Base.rte/Actors/Shared.ini\n");
    t.put("Base.rte/Actors/Shared.ini", "AddActor = AHuman\n\tPresetName = Null Path\n");
    t.put("Ronin.rte/Index.ini", "IncludeFile = Ronin.rte/Rockets.ini\n");
    t.put("Ronin.rte/Rockets.ini", "AddDevice = HDFirearm\n\tPresetName = Rocket MK1\n");
    // Gun.rte/Gun.ini is included here but not put in the tree. The tests that use this game add
    // it with their own text.
    t.put("Gun.rte/Index.ini", "DataModule\n\tModuleName = Gun\nIncludeFile = Gun.rte/Gun.ini\n");
    return t;
}

// Pass the same text that the test put at Gun.rte/Gun.ini, since the plan carries the file's
// contents to its new path.
game::PlannedMove moveOf(const std::string& gunIni, bool removeSource) {
    game::PlannedMove m;
    m.module = "Gun.rte", m.target = "Base.rte/Devices/Gun.rte", m.index = "Base.rte/Devices.ini";
    m.files = {{"Base.rte/Devices/Gun.rte/Index.ini", "DataModule\n\tModuleName = Gun\n"},
               {"Base.rte/Devices/Gun.rte/Gun.ini", gunIni}};
    m.includeLines = {"IncludeFile = Base.rte/Devices/Gun.rte/Gun.ini"};
    m.removeSource = removeSource;
    return m;
}

TEST(AfterMove, WhatResolvesTodayAndWouldNotThen) {
    game::MemoryTree t = aGame();
    const std::string gun = "AddDevice = HDFirearm\n\tPresetName = Gun\n\tCopyOf = Pistol\n"
                            "AddDevice = HDFirearm\n\tCopyOf = Rocket MK1\n"
                            "AddActor = AHuman\n\tCopyOf = Null Path\n"
                            "AddDevice = HDFirearm\n\tCopyOf = Nothing\n";  // broken today already: not the move's
    t.put("Gun.rte/Gun.ini", gun);
    EXPECT_EQ(described(game::referencesLostByMove(t, moveOf(gun, true))),
              "Base.rte/Devices/Gun.rte/Gun.ini:5: CopyOf = Rocket MK1: no HDFirearm of that name is loaded here: "
              "defined in Ronin.rte, which loads after Base.rte\n"
              "Base.rte/Devices/Gun.rte/Gun.ini:7: CopyOf = Null Path: no AHuman of that name is loaded here: defined "
              "later in this module, in Base.rte/Actors/Shared.ini:1, which Base.rte/Index.ini includes after "
              "Base.rte/Devices.ini (it resolves with the include lines in Base.rte/Actors.ini instead)\n");
}

TEST(AfterMove, TheSourceLeftOrRemoved) {
    // Another module copies a preset of the moved one by its module's name: kept, the source stays; removed,
    // every loaded module is looked in, and the main module holds it then.
    game::MemoryTree t = aGame();
    const std::string gun = "AddDevice = HDFirearm\n\tPresetName = Gun\n";
    t.put("Gun.rte/Gun.ini", gun);
    t.put("Zeta.rte/Index.ini", "IncludeFile = Zeta.rte/Z.ini\n");
    t.put("Zeta.rte/Z.ini", "AddDevice = HDFirearm\n\tCopyOf = Gun.rte/Gun\n\tFilePath = Gun.rte/Gun.png\n");
    t.put("Gun.rte/Gun.png", "\x89PNG");
    EXPECT_EQ(described(game::referencesLostByMove(t, moveOf(gun, false))), "");
    EXPECT_EQ(described(game::referencesLostByMove(t, moveOf(gun, true))),
              "Zeta.rte/Z.ini:3: FilePath = Gun.rte/Gun.png: no such file\n");
}

// Only the module part of a CopyOf value changes, matched as a whole, in any case, with or without
// ".rte": "gun/Gun A" becomes "Base.rte/Gun A", while "BigGun.rte/X" and a bare "Gun A" stay. File
// and script paths stay even with the same prefix, as do lines inside comments. Line endings are
// kept as they were.
TEST(AfterMove, PresetNamesOfTheMovedModule) {
    struct Case {
        std::string text, rewritten;
    };
    const std::vector<Case> cases = {
        {"\tCopyOf = Gun.rte/Gun A\n", "\tCopyOf = Base.rte/Gun A\n"},
        {"\tCopyOf = gun/Gun A\r\n\tCopyOf = GUN.RTE/B\n", "\tCopyOf = Base.rte/Gun A\r\n\tCopyOf = Base.rte/B\n"},
        {"\tCopyOf = Ronin.rte/Gun A\n\tCopyOf = BigGun.rte/X\n\tCopyOf = Gun A\n",
         "\tCopyOf = Ronin.rte/Gun A\n\tCopyOf = BigGun.rte/X\n\tCopyOf = Gun A\n"},
        {"\tFilePath = Gun.rte/Gun.png\n\tScriptPath = Gun.rte/a.lua\n",
         "\tFilePath = Gun.rte/Gun.png\n\tScriptPath = Gun.rte/a.lua\n"},
        {"//\tCopyOf = Gun.rte/Gun A\n/*\n\tCopyOf = Gun.rte/B\n*/\n", "//\tCopyOf = Gun.rte/Gun A\n/*\n\tCopyOf = Gun.rte/B\n*/\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(game::rewritePresetNames(c.text, "Gun.rte", "Base.rte"), c.rewritten) << c.text;
}

}  // namespace
