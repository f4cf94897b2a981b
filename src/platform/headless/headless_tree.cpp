// The in-memory disk's folders: listed, made, renamed and removed as a real disk does, with the
// failures a test asks for, and folder locks that say who holds them.
#include <algorithm>
#include <functional>

#include "platform/headless/headless_files.h"

namespace vantrel::platform::headless {

namespace {

// Pairs a kind with the text that reasonFor gives for it. Failures planted through treeFails do
// not pass here: they carry the test's own text under the kind Other.
FileError error(FileErrorKind kind, HeadlessFileSystem& fs) { return {kind, fs.reasonFor(kind)}; }

bool isSeparator(char c) { return c == '/' || c == '\\'; }

// True when `path` lies inside `folder` (at any depth).
bool inside(const std::string& path, const std::string& folder) {
    // The size test comes first, so the index after it is in range, and it asks for at least one
    // character past the separator. With folder "/a", "/a/b" is inside, while "/abc" is not,
    // because its character at index 2 is no separator.
    return path.size() > folder.size() + 1 && path.compare(0, folder.size(), folder) == 0 &&
           isSeparator(path[folder.size()]);
}

// Holding this object is holding the lock: its destruction erases the entry that lockFolder made.
// It keeps a reference to the disk, so the disk must outlive it.
class HeadlessFolderLock : public FolderLock {
public:
    HeadlessFolderLock(HeadlessFileSystem& fs, std::string folder) : fs_(fs), folder_(std::move(folder)) {}
    ~HeadlessFolderLock() override { fs_.locks.erase(folder_); }

private:
    HeadlessFileSystem& fs_;
    std::string folder_;
};

// Every name of the disk's tables, once.
std::set<std::string> allNames(const HeadlessFileSystem& fs) {
    std::set<std::string> names(fs.folders.begin(), fs.folders.end());
    // A name found in only one of these tables is still a name on the disk. Tables such as modes,
    // times and readOnly are not consulted, since they only describe names.
    for (const auto* m : {&fs.files, &fs.unreadable, &fs.unwritable, &fs.symlinks})
        for (const auto& [k, v] : *m) names.insert(k);
    names.insert(fs.devices.begin(), fs.devices.end());
    return names;
}

}  // namespace

std::string HeadlessFileSystem::parentOf(const std::string& path) {
    // The search runs backwards, so `cut` is the last separator, and the length taken stops just
    // before it: "/a/b" gives "/a". A name without a separator and one directly under the root,
    // such as "/a", both give an empty string, which callers accept as a parent needing no entry
    // in folders.
    const auto cut = std::find_if(path.rbegin(), path.rend(), isSeparator);
    return cut == path.rend() ? std::string() : path.substr(0, static_cast<std::size_t>(path.rend() - cut) - 1);
}

FileError HeadlessFileSystem::listFolder(const std::string& link, bool followLinks, std::vector<FolderEntry>& entries) {
    entries.clear();
    // Planted failures are looked up under the name as given, before any link is resolved.
    if (auto f = treeFails.find(link); f != treeFails.end()) return {FileErrorKind::Other, f->second};
    if (symlinks.count(link) && !followLinks) return error(FileErrorKind::NotAFolder, *this);  // a link, not followed
    const std::string path = resolve(link);
    if (!folders.count(path)) return error(exists(path) ? FileErrorKind::NotAFolder : FileErrorKind::FileNotFound, *this);
    if (unlistable.count(path)) return error(FileErrorKind::AccessDenied, *this);
    for (const std::string& n : allNames(*this)) {
        // Keeps direct children only; deeper names have another parent. The second test matters
        // for an empty path, which is its own parent.
        if (parentOf(n) != path || n == path) continue;
        FolderEntry e{n.substr(path.size() + 1), EntryType::File};
        const bool link = symlinks.count(n) != 0;
        // The entry keeps the link's own name, but when links are followed its type comes from the
        // target. A link whose target does not exist is then listed as Other.
        const std::string target = link && followLinks ? resolve(n) : n;
        if (link && !followLinks)
            e.type = EntryType::Link;
        else if (folders.count(target))
            e.type = EntryType::Folder;
        else if (devices.count(target) || !exists(target))
            e.type = EntryType::Other;
        entries.push_back(std::move(e));
    }
    std::sort(entries.begin(), entries.end(), [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    return {};
}

FileError HeadlessFileSystem::makeFolder(const std::string& path, std::uint32_t mode) {
    if (auto f = treeFails.find(path); f != treeFails.end()) return {FileErrorKind::Other, f->second};
    // symlinks is asked as well, so a link occupies its name whatever exists() says of its target.
    if (exists(path) || symlinks.count(path)) return error(FileErrorKind::AlreadyExists, *this);
    const std::string parent = parentOf(path);
    if (!parent.empty() && !folders.count(parent)) return error(FileErrorKind::PathNotFound, *this);
    if (readOnly.count(parent)) return error(FileErrorKind::AccessDenied, *this);
    folders.insert(path);
    // A mode of 0 records nothing, and identity then reports its default of 0755 for the folder.
    if (mode) modes[path] = mode;
    changed();
    return {};
}

// Renames a folder or a link by rewriting the keys of the disk's tables. All refusals come before
// the first change, so a failed call leaves the disk as it was.
FileError HeadlessFileSystem::renameFolder(const std::string& from, const std::string& to) {
    for (const std::string* p : {&from, &to})
        if (auto f = treeFails.find(*p); f != treeFails.end()) return {FileErrorKind::Other, f->second};
    if (!folders.count(from) && !symlinks.count(from)) return error(FileErrorKind::FileNotFound, *this);
    if (exists(to) || symlinks.count(to)) return error(FileErrorKind::AlreadyExists, *this);
    const std::string parent = parentOf(to);
    if (!parent.empty() && !folders.count(parent)) return error(FileErrorKind::PathNotFound, *this);
    if (readOnly.count(parent) || readOnly.count(parentOf(from))) return error(FileErrorKind::AccessDenied, *this);
    // Gives the new name, or an empty string for a name the rename does not touch. From "/a" to
    // "/b", "/a/x/y" becomes "/b/x/y" and "/ab" stays.
    auto renamed = [&](const std::string& n) {
        return n == from ? to : inside(n, from) ? to + n.substr(from.size()) : std::string();
    };
    // Renamed keys wait in `kept` until the walk is over, so the loop cannot meet a key it has
    // just inserted and rename it again.
    auto moveKeys = [&](auto& table) {
        std::remove_reference_t<decltype(table)> kept;
        for (auto it = table.begin(); it != table.end();) {
            const std::string r = renamed(*it);
            if (r.empty()) {
                ++it;
                continue;
            }
            kept.insert(r);
            it = table.erase(it);
        }
        table.insert(kept.begin(), kept.end());
    };
    // The same for tables with values. Only keys are rewritten; the value, a link's included,
    // moves over unchanged.
    auto moveMap = [&](auto& table) {
        std::remove_reference_t<decltype(table)> kept;
        for (auto it = table.begin(); it != table.end();) {
            const std::string r = renamed(it->first);
            if (r.empty()) {
                ++it;
                continue;
            }
            kept.emplace(r, std::move(it->second));
            it = table.erase(it);
        }
        table.insert(kept.begin(), kept.end());
    };
    // Planted failures and attributes of names below the folder follow it to the new name. locks
    // is left alone: a held lock erases the name it was taken under.
    for (auto* t : {&folders, &readOnly, &hidden, &system, &devices, &unlistable}) moveKeys(*t);
    for (auto* t : {&files, &unreadable, &unwritable, &symlinks, &moveFails, &treeFails}) moveMap(*t);
    moveMap(modes);
    moveMap(times);
    moveMap(linkCounts);
    moves.push_back(from + " -> " + to);
    changed();
    return {};
}

FileError HeadlessFileSystem::removeTree(const std::string& path, std::string& failedAt) {
    std::vector<std::string> doomed;  // deepest first: a folder's names before the folder
    // A link is removed by itself: names stored beneath its path are not collected.
    for (const std::string& n : allNames(*this))
        if (n == path || (inside(n, path) && !symlinks.count(path))) doomed.push_back(n);
    if (doomed.empty()) return failedAt = path, error(FileErrorKind::FileNotFound, *this);
    // Descending order puts a longer name before its own prefix, so "/a/b/c" goes before "/a/b",
    // and that before "/a".
    std::sort(doomed.rbegin(), doomed.rend());
    // Each name is checked just before it is removed, so a failure midway leaves the earlier ones
    // gone, with failedAt naming the one that stopped the work.
    for (const std::string& n : doomed) {
        if (auto f = treeFails.find(n); f != treeFails.end()) return failedAt = n, FileError{FileErrorKind::Other, f->second};
        if (unlistable.count(n) && n != path) return failedAt = n, error(FileErrorKind::AccessDenied, *this);
        if (readOnly.count(parentOf(n))) return failedAt = n, error(FileErrorKind::AccessDenied, *this);
        // The size is handed to release while the entry still exists; the erase below ends the
        // life of `f`.
        if (auto f = files.find(n); f != files.end()) release(f->second.size());
        files.erase(n), unreadable.erase(n), unwritable.erase(n), symlinks.erase(n), devices.erase(n);
        folders.erase(n), modes.erase(n), times.erase(n), readOnly.erase(n);
        changed();
    }
    return {};
}

FileError HeadlessFileSystem::copyFile(const std::string& from, const std::string& to) {
    for (const std::string* p : {&from, &to})
        if (auto f = treeFails.find(*p); f != treeFails.end()) return {FileErrorKind::Other, f->second};
    if (auto r = unreadable.find(from); r != unreadable.end()) return {FileErrorKind::Other, r->second};
    auto f = files.find(from);
    if (f == files.end() || symlinks.count(from)) return error(FileErrorKind::FileNotFound, *this);
    if (exists(to) || symlinks.count(to)) return error(FileErrorKind::AlreadyExists, *this);
    const std::string parent = parentOf(to);
    if (!parent.empty() && !folders.count(parent)) return error(FileErrorKind::PathNotFound, *this);
    if (readOnly.count(parent)) return error(FileErrorKind::AccessDenied, *this);
    // A file exactly as large as the free space still fits.
    if (f->second.size() > freeSpace) return error(FileErrorKind::DiskFull, *this);
    freeSpace -= f->second.size();
    // The bytes are copied out first, so adding the entry for `to` does not depend on `f` staying
    // valid.
    const std::string bytes = f->second;
    files[to] = bytes;
    if (auto m = modes.find(from); m != modes.end()) modes[to] = m->second;
    if (auto t = times.find(from); t != times.end()) times[to] = t->second;
    if (readOnly.count(from)) readOnly.insert(to);
    ++copies;
    changed();
    return {};
}

// Copies the recorded mode as well as the time. Where `like` has no record, that of `path` is
// erased, so identity reports the same defaults for both.
FileError HeadlessFileSystem::keepTimes(const std::string& like, const std::string& path) {
    if (auto f = treeFails.find(path); f != treeFails.end()) return {FileErrorKind::Other, f->second};
    if (!exists(like) || !exists(path)) return error(FileErrorKind::FileNotFound, *this);
    for (auto* table : {&modes})
        if (auto m = table->find(like); m != table->end()) (*table)[path] = m->second; else table->erase(path);
    if (auto t = times.find(like); t != times.end()) times[path] = t->second; else times.erase(path);
    return {};
}

FileError HeadlessFileSystem::identity(const std::string& link, bool followLinks, FileIdentity& id) {
    if (auto f = treeFails.find(link); f != treeFails.end()) return {FileErrorKind::Other, f->second};
    const bool isLink = symlinks.count(link) != 0;
    const std::string path = followLinks ? resolve(link) : link;
    // A link that is not followed is identified even when its target is missing.
    if (!(isLink && !followLinks) && !exists(path)) return error(FileErrorKind::FileNotFound, *this);
    id = {};
    id.device = 1;
    // The node is derived from the path after resolving, so a followed link and its target get the
    // same identity, and a renamed file is hashed under its new name.
    id.node = std::hash<std::string>{}(path);
    id.type = isLink && !followLinks ? EntryType::Link
              : folders.count(path)  ? EntryType::Folder
              : devices.count(path)  ? EntryType::Other
                                     : EntryType::File;
    if (auto f = files.find(path); f != files.end()) id.size = f->second.size();
    auto m = modes.find(path);
    // Without a recorded mode, folders report 0755 and everything else 0644.
    id.mode = m != modes.end() ? m->second : id.type == EntryType::Folder ? 0755 : 0644;
    if (auto t = times.find(path); t != times.end()) id.modified = t->second;
    return {};
}

std::unique_ptr<FolderLock> HeadlessFileSystem::lockFolder(const std::string& folder, const std::string& holder,
                                                           const std::function<void(const std::string&)>& waiting,
                                                           FileError& e) {
    if (auto f = treeFails.find(folder); f != treeFails.end()) return e = {FileErrorKind::Other, f->second}, nullptr;
    if (!folders.count(resolve(folder))) return e = error(FileErrorKind::FileNotFound, *this), nullptr;
    if (auto l = locks.find(folder); l != locks.end()) {
        // Nobody else runs on this disk: a lock held stays held, so the wait ends at once, refused.
        lockWaits.push_back(l->second);
        // An empty std::function throws when called, so `waiting` may be left out by the caller.
        if (waiting) waiting(l->second);
        return e = error(FileErrorKind::LockViolation, *this), nullptr;
    }
    // The stored text is what a later caller is told: holder "build" is reported as "build by
    // process 1".
    locks[folder] = holder + " by process 1";
    e = {};
    return std::make_unique<HeadlessFolderLock>(*this, folder);
}

}  // namespace vantrel::platform::headless
