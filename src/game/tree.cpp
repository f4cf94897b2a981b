// The game folder in memory, and changes laid over a tree without touching it.
#include "game/tree.h"

namespace vantrel::game {

// The parent of a top-level name is "", and so is the parent of "" itself, so a loop climbing with
// this must test for "" or it never ends.
std::string parentOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// An empty folder adds no slash, so a top-level entry comes out as "a", the form the maps use as
// keys, and not "/a".
std::string joined(const std::string& folder, const std::string& name) {
    return folder.empty() ? name : folder + "/" + name;
}

namespace {

// True when path lies inside folder (or is it).
bool within(const std::string& path, const std::string& folder) {
    // The root holds every path; the slash test below would reject "a", which has no leading "/".
    if (folder.empty()) return true;
    // The character after the prefix must be a slash: "ab/c" starts with "a" but does not lie
    // inside it.
    return path.size() >= folder.size() && path.compare(0, folder.size(), folder) == 0 &&
           (path.size() == folder.size() || path[folder.size()] == '/');
}

}  // namespace

void MemoryTree::put(const std::string& path, std::string bytes) {
    files_[path] = std::move(bytes);
    // Registers each ancestor, since list() and type() know a folder only by its entry in
    // folders_: "a/b/c.txt" adds "a/b" and "a". The root needs no insert, being there from the
    // start.
    for (std::string f = parentOf(path); !f.empty(); f = parentOf(f)) folders_.insert(f);
}

void MemoryTree::erase(const std::string& path) {
    for (auto it = files_.lower_bound(path); it != files_.end() && within(it->first, path);) it = files_.erase(it);
    for (auto it = folders_.lower_bound(path); it != folders_.end() && within(*it, path);) it = folders_.erase(it);
    // Erasing "" takes the root's own entry too; without it list("") would fail with "no such
    // folder".
    folders_.insert("");
}

bool MemoryTree::list(const std::string& folder, std::vector<TreeEntry>& entries, std::string& reason) {
    entries.clear();
    if (!folders_.count(folder)) return reason = "no such folder", false;
    if (unlistable_.count(folder)) return reason = "permission denied", false;
    const std::string prefix = folder.empty() ? "" : folder + "/";
    // Keeps immediate children only: with prefix "a/", "a/b" passes and "a/b/c" does not. The size
    // test also drops the root's own "" when the root is listed.
    auto direct = [&](const std::string& p) {
        return p.size() > prefix.size() && p.compare(0, prefix.size(), prefix) == 0 &&
               p.find('/', prefix.size()) == std::string::npos;
    };
    for (auto it = files_.lower_bound(prefix); it != files_.end() && it->first.compare(0, prefix.size(), prefix) == 0; ++it)
        if (direct(it->first)) entries.push_back({it->first.substr(prefix.size()), EntryType::File});
    for (auto it = folders_.lower_bound(prefix); it != folders_.end() && it->compare(0, prefix.size(), prefix) == 0; ++it)
        if (direct(*it)) entries.push_back({it->substr(prefix.size()), EntryType::Folder});
    return true;
}

EntryType MemoryTree::type(const std::string& path) {
    if (files_.count(path)) return EntryType::File;
    if (folders_.count(path)) return EntryType::Folder;
    return EntryType::Other;
}

ReadResult MemoryTree::read(const std::string& path) {
    ReadResult r;
    // Checked before files_, so a path marked unreadable gives its reason even when no bytes were
    // ever put there.
    if (auto u = unreadable_.find(path); u != unreadable_.end()) {
        r.status = ReadResult::Status::Unreadable, r.reason = u->second;
        return r;
    }
    auto it = files_.find(path);
    // The status is still Missing here, the default of ReadResult.
    if (it == files_.end()) return r;
    r.status = ReadResult::Status::Ok;
    r.bytes = it->second;
    return r;
}

void OverlayTree::put(const std::string& path, std::string bytes) {
    added_.put(path, std::move(bytes));
    for (std::string f = parentOf(path); !f.empty(); f = parentOf(f)) addedFolders_.insert(f);
}

void OverlayTree::remove(const std::string& path) {
    removed_.insert(path);
    added_.erase(path);
    for (auto it = addedFolders_.lower_bound(path); it != addedFolders_.end() && within(*it, path);)
        it = addedFolders_.erase(it);
}

// A path counts as removed when it or any ancestor is in removed_. The lookup comes before the
// empty test so that "" is checked too, and removing the root hides everything below.
bool OverlayTree::removed(const std::string& path) const {
    for (std::string p = path;; p = parentOf(p)) {
        if (removed_.count(p)) return true;
        if (p.empty()) return false;
    }
}

bool OverlayTree::list(const std::string& folder, std::vector<TreeEntry>& entries, std::string& reason) {
    entries.clear();
    // A folder made by put() may not exist in the tree below, so a failed listing there is no
    // error for it.
    const bool mine = addedFolders_.count(folder) != 0 || folder.empty();
    if (!removed(folder) && !below_.list(folder, entries, reason) && !mine) return false;
    if (removed(folder)) entries.clear();
    std::vector<TreeEntry> more;
    std::string ignored;
    if (mine) added_.list(folder, more, ignored);
    // Must run before the merge: put() leaves removed_ alone, so a file put back after a removal
    // would be filtered out again if its entry were already in the list.
    std::erase_if(entries, [&](const TreeEntry& e) { return removed(joined(folder, e.name)); });
    for (TreeEntry& e : more) {
        bool there = false;
        // An added entry takes the place of one with the same name, type included, so a replaced
        // file is listed once.
        for (TreeEntry& old : entries)
            if (old.name == e.name) old = e, there = true;
        if (!there) entries.push_back(std::move(e));
    }
    return true;
}

EntryType OverlayTree::type(const std::string& path) {
    // The added tree is asked before removed(), which lets a later put() win over an earlier
    // remove().
    if (const EntryType t = added_.type(path); t != EntryType::Other) return t;
    return removed(path) ? EntryType::Other : below_.type(path);
}

ReadResult OverlayTree::read(const std::string& path) {
    if (added_.type(path) == EntryType::File) return added_.read(path);
    if (removed(path)) return {};
    return below_.read(path);
}

}  // namespace vantrel::game
