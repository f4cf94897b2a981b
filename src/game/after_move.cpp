// The move's look ahead: the game loaded as it is and as the move would leave it.
#include "game/after_move.h"

#include <algorithm>
#include <future>
#include <set>
#include <system_error>
#include <tuple>

#include "game/categories.h"
#include "game/blocks.h"
#include "game/comments.h"
#include "game/game_loader.h"
#include "game/presets.h"
#include "game/references.h"

namespace vantrel::game {

namespace {

using Key = std::tuple<std::string, std::size_t, bool>;  // file today, line, a preset's

// The findings of the game read through `tree`, each with the path its file has today.
std::set<Key> findingsOf(Tree& tree, const PlannedMove& m, bool after, std::vector<Finding>* all = nullptr) {
    GameLoader loader(tree);
    loader.load();
    loader.finish();
    std::set<Key> keys;
    const std::string moved = m.target + "/";
    for (const FileRecord& r : loader.files())
        for (const Finding& f : r.findings) {
            if (f.sameReference) continue;
            std::string today = f.file;
            if (after && today.compare(0, moved.size(), moved) == 0) today = m.module + "/" + today.substr(moved.size());
            keys.emplace(today, f.line, f.kind == FindingKind::Preset);
            if (all) all->push_back(f);
        }
    return keys;
}

// The tree as the move would leave it, the include lines in `index`.
void layOver(OverlayTree& o, Tree& tree, const PlannedMove& m, const std::string& index) {
    if (m.removeSource) o.remove(m.module);
    for (const auto& [path, bytes] : m.files) o.put(path, bytes);
    ReadResult r = tree.read(index);
    std::string text = r.status == ReadResult::Status::Ok ? r.bytes : std::string();
    if (!text.empty() && text.back() != '\n' && text.back() != '\r') text += '\n';
    for (const std::string& l : m.includeLines) text += l + "\n";
    o.put(index, text);
}

// The game as it is, read on a thread of its own beside what follows (the plan, the game as the move would
// leave it): each load only reads the tree and is whole in itself. Not valid when no thread is to be had.
std::future<std::set<Key>> readAsItIs(Tree& tree) {
    try {
        return std::async(std::launch::async, [&tree] { return findingsOf(tree, PlannedMove(), false); });
    } catch (const std::system_error&) {
        return {};
    }
}

std::vector<LostReference> lostAgainst(Tree& tree, const PlannedMove& m, std::future<std::set<Key>>& asItIs) {
    OverlayTree after(tree);
    layOver(after, tree, m, m.index);
    std::vector<Finding> found;
    const std::set<Key> then = findingsOf(after, m, true, &found);
    const std::set<Key> today = asItIs.valid() ? asItIs.get() : findingsOf(tree, m, false);  // one after the other
    std::vector<LostReference> lost;
    const std::string moved = m.target + "/";
    for (const Finding& f : found) {
        std::string todayPath = f.file;
        if (todayPath.compare(0, moved.size(), moved) == 0) todayPath = m.module + "/" + todayPath.substr(moved.size());
        if (today.count({todayPath, f.line, f.kind == FindingKind::Preset})) continue;
        lost.push_back({f.file, f.line, f.subject, f.reason, ""});
    }
    // A preset the main module defines after the index: another category's index may come late enough.
    for (const CategoryInfo& c : kCategories) {
        const std::string other(c.index);
        if (other == m.index || tree.type(other) != EntryType::File) continue;
        bool wanted = false;
        for (const LostReference& l : lost) wanted |= l.remedy.empty() && l.reason.find("later in this module") != std::string::npos;
        if (!wanted) break;
        OverlayTree elsewhere(tree);
        layOver(elsewhere, tree, m, other);
        const std::set<Key> there = findingsOf(elsewhere, m, true);
        for (LostReference& l : lost) {
            std::string todayPath = l.file;
            if (todayPath.compare(0, moved.size(), moved) == 0) todayPath = m.module + "/" + todayPath.substr(moved.size());
            if (l.remedy.empty() && l.reason.find("later in this module") != std::string::npos &&
                !there.count({todayPath, l.line, l.subject.rfind("CopyOf", 0) == 0}))
                l.remedy = "it resolves with the include lines in " + other + " instead";
        }
    }
    return lost;
}

}  // namespace

std::vector<LostReference> referencesLostByMove(Tree& tree, const PlannedMove& m) {
    std::future<std::set<Key>> asItIs = readAsItIs(tree);
    return lostAgainst(tree, m, asItIs);
}

std::vector<LostReference> referencesLostByMove(Tree& tree, const std::function<PlannedMove()>& plan) {
    std::future<std::set<Key>> asItIs = readAsItIs(tree);
    const PlannedMove m = plan();
    return lostAgainst(tree, m, asItIs);
}

namespace {

// Whether a value names a preset of `module` ("M.rte/Name", "M/Name"); at: where the name begins.
bool namesModulePreset(std::string_view value, std::string_view module, std::size_t& at) {
    const std::size_t slash = value.find('/');
    if (slash == std::string_view::npos || slash + 1 >= value.size()) return false;
    const PresetName p = splitPresetName(value);
    if (p.module != foldedCase(module)) return false;
    at = slash + 1;
    return true;
}

}  // namespace

bool rewritePresetNames(std::string_view text, std::string_view module, std::string_view into, std::string& out) {
    // Only lines that hold a CopyOf, or open or close a block comment, can change anything: the others are
    // skipped over by three searches (a definition of 100 MB is read in a moment).
    CommentReader comments;
    std::size_t copied = 0;
    auto nextOf = [&](std::string_view what, std::size_t from) {
        const std::size_t at = text.find(what, from);
        return at == std::string_view::npos ? text.size() : at;
    };
    for (std::size_t from = 0; from < text.size();) {
        const std::size_t hit = std::min({nextOf("CopyOf", from), nextOf("/*", from), nextOf("*/", from)});
        if (hit >= text.size()) break;
        std::size_t start = text.find_last_of("\r\n", hit);
        start = start == std::string_view::npos ? 0 : start + 1;
        std::size_t p = start;
        std::string_view line;
        nextLine(text, p, line);
        from = p;
        const CommentReader::Content c = comments.line(line);
        if (c.equals == std::string_view::npos || trimmed(c.text.substr(0, c.equals)) != "CopyOf") continue;
        const std::string_view value = c.text.substr(c.valueAt);
        std::size_t at = 0;
        if (!namesModulePreset(value, module, at)) continue;
        const std::size_t begin = static_cast<std::size_t>(value.data() - text.data());
        if (copied == 0) out.clear(), out.reserve(text.size() + 64);
        out.append(text.substr(copied, begin - copied));
        out.append(into);
        out += '/';
        copied = begin + at;
    }
    if (copied == 0) return false;
    out.append(text.substr(copied));
    return true;
}

std::string rewritePresetNames(std::string_view text, std::string_view module, std::string_view into) {
    std::string out;
    return rewritePresetNames(text, module, into, out) ? out : std::string(text);
}

}  // namespace vantrel::game
