// The move's look ahead as the move prints it: every reference the game resolves today and would not
// after the move, then why the move stops (or, forced, goes on).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "game/after_move.h"
#include "game/move_steps.h"

namespace vantrel::cli {

// The game folder on disk read as it is and as the planned move would leave it.
std::vector<game::LostReference> lostByMove(platform::FileSystem& fs, const std::string& gameFolder,
                                            const game::PlannedMove& move);
// The same, the move planned by `plan` while the game as it is is read.
std::vector<game::LostReference> lostByMove(platform::FileSystem& fs, const std::string& gameFolder,
                                            const std::function<game::PlannedMove()>& plan);

// The move the facts describe, as the look ahead lays it over the game: the module's files under the
// target (its definitions as `rewritten` gives them; false: one that cannot be read, taken as it is
// not there), its include lines in the index, the source gone with removeSource.
game::PlannedMove plannedMove(const game::MoveFacts& f, bool removeSource,
                              const std::function<bool(const std::string& from, std::string& bytes)>& rewritten);

// One line for each lost reference ("file:line: CopyOf = X: reason (remedy)"), then the verdict:
// refused, nothing written; or, forced, moved all the same. Empty when nothing is lost.
std::string lostReferencesText(const std::vector<game::LostReference>& lost, const std::string& module, bool forced);

}  // namespace vantrel::cli
