// The move's look ahead, read from the disk and put in words.
#include "cli/move_check.h"

#include "cli/disk_tree.h"
#include "game/references.h"

namespace vantrel::cli {

std::vector<game::LostReference> lostByMove(platform::FileSystem& fs, const std::string& gameFolder,
                                            const game::PlannedMove& move) {
    DiskTree tree(fs, gameFolder);
    return game::referencesLostByMove(tree, move);
}

// A lambda given as the third argument converts to std::function and not to PlannedMove, so it
// picks this overload; MoveCommand::lookAhead calls it that way.
std::vector<game::LostReference> lostByMove(platform::FileSystem& fs, const std::string& gameFolder,
                                            const std::function<game::PlannedMove()>& plan) {
    DiskTree tree(fs, gameFolder);
    return game::referencesLostByMove(tree, plan);
}

game::PlannedMove plannedMove(const game::MoveFacts& f, bool removeSource,
                              const std::function<bool(const std::string& from, std::string& bytes)>& rewritten) {
    const game::MoveNames& n = f.names;
    game::PlannedMove m;
    m.module = n.module;
    // Target and index are made relative to the game folder, while the bytes are read further down
    // through n.source.
    m.target = game::fromGame(n, n.target);
    m.index = game::fromGame(n, n.index);
    m.includeLines = f.lines;
    m.removeSource = removeSource;
    for (const game::ModuleEntry& e : f.entries) {
        if (e.folder) continue;
        // The length is tested before the substr because size() - 4 would wrap for a shorter name;
        // a file called just ".ini" is therefore no definition here.
        std::string bytes;
        // Only definitions are read by the game's load; every other file need only be there.
        const bool definition = e.rewrite && e.rel.size() > 4 &&
                                game::foldedCase(std::string_view(e.rel).substr(e.rel.size() - 4)) == ".ini";
        // rewritten runs for definitions alone: a script or an image enters the plan under its
        // path with empty bytes and costs no read.
        if (definition && !rewritten(game::joinPath(n.source, e.rel), bytes)) continue;
        m.files.emplace_back(game::joinPath(m.target, e.rel), std::move(bytes));
    }
    return m;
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
    // This last line must end in a line break like the others: MoveCommand::lookAhead steps to one
    // past each break it finds, and with none found npos + 1 is 0, which would start its loop
    // over.
    out += module + ": after the move the game would not resolve " + n + " it resolves today; " +
           (forced ? "moved all the same (--force)\n" : "refused, nothing written (--force moves it all the same)\n");
    return out;
}

}  // namespace vantrel::cli
