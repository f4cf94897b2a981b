// The game folder read through the platform's file primitives (the folder listed, a file's identity,
// a file read whole).
#include "cli/disk_tree.h"

#include <memory>
#include <new>
#include <system_error>

namespace vantrel::cli {

namespace {

// Tested twice in read(): against the size the file reports before any buffer is made, and against
// the bytes really read when the buffer fills up.
constexpr std::uint64_t kLargestFile = 64u << 20;  // no definition or script comes near it

game::EntryType typeOf(platform::EntryType t) {
    if (t == platform::EntryType::File) return game::EntryType::File;
    if (t == platform::EntryType::Folder) return game::EntryType::Folder;
    return game::EntryType::Other;  // a link to nothing, a device, a pipe
}

}  // namespace

// The empty path is the game folder itself. A separator is added unless the folder already ends
// with one, so "mods" and "Base.rte" give "mods/Base.rte", while a game folder of "." leaves the
// path as it is.
std::string DiskTree::at(const std::string& path) const {
    if (path.empty()) return game_;
    if (game_.empty() || game_ == ".") return path;
    return game_.back() == '/' || game_.back() == '\\' ? game_ + path : game_ + "/" + path;
}

bool DiskTree::list(const std::string& folder, std::vector<game::TreeEntry>& entries, std::string& reason) {
    // Cleared before the listing, so a failed call leaves no entries of an earlier folder behind.
    entries.clear();
    std::vector<platform::FolderEntry> found;
    if (const platform::FileError e = fs_.listFolder(at(folder), true, found)) return reason = e.reason, false;
    entries.reserve(found.size());
    for (platform::FolderEntry& f : found) entries.push_back({std::move(f.name), typeOf(f.type)});
    return true;
}

// Two folders are the same when their numbers are equal, whatever path led to them; 0 means the
// system could not tell, so it must not be compared as an identity.
std::uint64_t DiskTree::identity(const std::string& folder) {
    platform::FileIdentity id;
    if (fs_.identity(at(folder), true, id)) return 0;
    // Device and node in one number (every bit of the node kept: folders made one after another have
    // neighbouring nodes); 0 is "unknown".
    const std::uint64_t v = (id.device * 0x9E3779B97F4A7C15ull) ^ id.node;
    // A real folder whose number works out as 0 gets 1, which keeps 0 free for "unknown".
    return v == 0 ? 1 : v;
}

// A path that cannot be looked up gives Other, the same answer as a device; read() is the call
// that tells a missing file from an unreadable one.
game::EntryType DiskTree::type(const std::string& path) {
    platform::FileIdentity id;
    if (fs_.identity(at(path), true, id)) return game::EntryType::Other;
    return typeOf(id.type);
}

game::ReadResult DiskTree::read(const std::string& path) {
    game::ReadResult r;
    // Unreadable is the starting value, so the early returns below only fill in the reason;
    // Missing, OutOfMemory and Ok are set explicitly.
    r.status = game::ReadResult::Status::Unreadable;
    const std::string p = at(path);
    platform::FileIdentity id;
    if (const platform::FileError e = fs_.identity(p, true, id)) {
        platform::FileIdentity link;
        // The lookup through links failed, so the name itself is looked at. A link that leads
        // nowhere is there, and has to stay Unreadable with a reason instead of passing for
        // Missing.
        if (!fs_.identity(p, false, link) && link.type == platform::EntryType::Link) {
            std::string target;
            return r.reason = fs_.linkToNothing(p, target) ? "a link to nothing" : e.reason, r;
        }
        // Only errors that mean "no such file" become Missing; a refused access, for one, falls
        // through and keeps its reason.
        if (e.kind == platform::FileErrorKind::FileNotFound || e.kind == platform::FileErrorKind::PathNotFound ||
            e.kind == platform::FileErrorKind::NotAFolder)
            return r.status = game::ReadResult::Status::Missing, r;
        return r.reason = e.reason, r;
    }
    // Tested before the open, because opening a pipe for reading can block until something writes
    // to it.
    if (id.type != platform::EntryType::File) return r.reason = "not a regular file (a device, a pipe or a socket)", r;
    // Also keeps the cast to size_t and the allocation below within bounds.
    if (id.size > kLargestFile) return r.reason = "too large for a definition (more than 64 MiB)", r;
    platform::FileError e;
    std::unique_ptr<platform::OpenFile> in =
        fs_.open(p, platform::FileAccess::Read, platform::FileShare::Read, platform::FileCreation::OpenExisting, e);
    if (!in) return r.reason = "cannot open it" + (e.reason.empty() ? std::string() : ": " + e.reason), r;
    try {
        // Straight into a buffer of the size it has, then to its end: a file may grow while it is read.
        r.bytes.resize(static_cast<std::size_t>(id.size) + 1);
        std::size_t size = 0;
        for (;;) {
            // The one byte of spare room lets a file of unchanged size end without growing the
            // buffer: 10 bytes get a buffer of 11, the first read may bring 10, the next brings 0
            // and the loop ends. If the file has grown to 30 bytes, the buffer goes from 11 to 22
            // to 44.
            if (size == r.bytes.size()) {
                if (size > kLargestFile) return r.reason = "too large for a definition (more than 64 MiB)", r;
                r.bytes.resize(size * 2);
            }
            std::size_t got = 0;
            if (const platform::FileError re = in->read(r.bytes.data() + size, r.bytes.size() - size, got))
                return r.reason = "a read failed: " + re.reason, r;
            if (got == 0) break;
            size += got;
        }
        // Cuts off the unused room, so the bytes are exactly those read; an empty file ends up
        // with none.
        r.bytes.resize(size);
    } catch (const std::bad_alloc&) {
        // Assigning a new string gives up the partly filled buffer, which matters when memory is
        // short.
        r.bytes = std::string();
        r.status = game::ReadResult::Status::OutOfMemory;
        return r;
    }
    r.status = game::ReadResult::Status::Ok;
    return r;
}

bool inGameFolder(const std::filesystem::path& game, const std::filesystem::path& p, std::string& rel) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // Both paths are made absolute and normal first, so that "." and ".." steps within them do not
    // spoil the comparison. Links are not resolved.
    const fs::path g = fs::absolute(game, ec).lexically_normal(), a = fs::absolute(p, ec).lexically_normal();
    const fs::path r = a.lexically_relative(g);
    // There is no relative path between two different roots, such as two drives.
    if (r.empty()) return false;
    std::string s = r.generic_string();
    if (s == ".") s.clear();
    // Only a whole ".." step leads outside; a file named "..notes" in the game folder is still
    // inside. rel is written only on success.
    if (s == ".." || s.rfind("../", 0) == 0) return false;
    while (!s.empty() && s.back() == '/') s.pop_back();
    rel = s;
    return true;
}

}  // namespace vantrel::cli
