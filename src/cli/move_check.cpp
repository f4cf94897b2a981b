// The move's look ahead, read from the disk and put in words.
#include "cli/move_check.h"

#include "cli/disk_tree.h"

namespace vantrel::cli {

std::vector<game::LostReference> lostByMove(const std::filesystem::path& gameFolder, const game::PlannedMove& move) {
    DiskTree tree(gameFolder);
    return game::referencesLostByMove(tree, move);
}

std::string lostReferencesText(const std::vector<game::LostReference>& lost, const std::string& module, bool forced) {
    if (lost.empty()) return {};
    std::string out;
    for (const game::LostReference& l : lost) {
        out += l.file + ":" + std::to_string(l.line) + ": " + l.subject + ": " + l.reason;
        if (!l.remedy.empty()) out += " (" + l.remedy + ")";
        out += '\n';
    }
    const std::string n = std::to_string(lost.size()) + (lost.size() == 1 ? " reference" : " references");
    out += module + ": after the move the game would not resolve " + n + " it resolves today; " +
           (forced ? "moved all the same (--force)\n" : "refused, nothing written (--force moves it all the same)\n");
    return out;
}

}  // namespace vantrel::cli
