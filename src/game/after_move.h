// The game as it would be after a move, read in memory before anything is written: which references
// resolve today and would not then, and why; and how a moved module's preset names are rewritten.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/tree.h"

namespace vantrel::game {

struct PlannedMove {
    std::string module;  // "Gun.rte"
    std::string target;  // where its folder goes: "Base.rte/Devices/Gun.rte"
    // The moved module's files under their new paths, with the bytes the move would write.
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::string> includeLines;  // "IncludeFile = ...", appended to the index in this order
    std::string index;                      // "Base.rte/Devices.ini"
    bool removeSource = false;
};

struct LostReference {
    std::string file;  // where it is after the move
    std::size_t line = 0;
    std::string subject;  // "CopyOf = Rocket MK1"
    std::string reason;   // "no HDFirearm of that name is loaded here: defined in Ronin.rte, which loads after Base.rte"
    std::string remedy;   // where another index of the main module would make it resolve; empty: none
};

// Every reference the game resolves today that it would not after the move (the game read twice, the
// second time through the move's changes laid over the tree).
std::vector<LostReference> referencesLostByMove(Tree& tree, const PlannedMove& move);
// The same, the move planned by `plan` while the game as it is is read.
std::vector<LostReference> referencesLostByMove(Tree& tree, const std::function<PlannedMove()>& plan);

// The text with each CopyOf that names a preset of `module` ("Gun.rte/Name", "gun/Name": the module
// part in any letter case, ".rte" optional) naming `into` instead ("Base.rte/Name"); file paths, preset
// names of other modules and comments are left as they are.
std::string rewritePresetNames(std::string_view text, std::string_view module, std::string_view into);
// The same into `out`; false (out left alone) when there is nothing to rewrite.
bool rewritePresetNames(std::string_view text, std::string_view module, std::string_view into, std::string& out);

}  // namespace vantrel::game
