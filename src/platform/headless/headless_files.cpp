// The in-memory disk.
#include "platform/headless/headless_files.h"

#include <algorithm>

namespace vantrel::platform::headless {

namespace {

// Answers the file primitives from maps and sets a test fills in, choosing the error a call gets
// from the entries it finds there. An open file holds no bytes of its own: it keeps a reference to
// the file system and a resolved path, and looks the content up by that path, so the file system
// must outlive it. Growth in a write is taken from freeSpace, and cuts, removals and overwritten
// files give their bytes back through release(). Changes to the files call changed() after the
// maps are updated, so a kept state shows the finished step.
FileError error(FileErrorKind kind, HeadlessFileSystem& fs) { return {kind, fs.reasonFor(kind)}; }

// Reads and writes at a position, as a file handle does; the disk's free space follows the file's size.
class HeadlessOpenFile : public OpenFile {
public:
    HeadlessOpenFile(HeadlessFileSystem& fs, std::string path, bool device)
        : fs_(fs), path_(std::move(path)), device_(device) {}
    FileType type() override { return device_ ? FileType::Character : FileType::Disk; }
    FileError size(std::uint64_t& size) override {
        size = device_ ? 0 : bytes().size();
        return {};
    }
    // Reading at or past the end is no error: it gives got = 0. With 10 bytes, position 8 and want
    // 5, got is 2.
    FileError read(char* into, std::size_t want, std::size_t& got) override {
        const std::string& b = bytes();
        got = pos_ < b.size() ? std::min(want, b.size() - pos_) : 0;
        std::copy_n(b.data() + pos_, got, into);
        pos_ += got;
        return {};
    }
    FileError write(const char* from, std::size_t n, std::size_t& wrote) override {
        wrote = 0;
        // Counted before any refusal, so writes to a device and writes that fail on a full disk
        // are in the number too.
        ++fs_.writes;
        if (device_) return {};
        std::string& b = bytes();
        // Bytes that overwrite existing ones cost no space, just those past the end do. With 10
        // bytes, position 8, n = 5 and 1 byte free, growth is 3 and fits is 5 - (3 - 1) = 3: two
        // bytes overwritten, one added.
        const std::size_t growth = pos_ + n > b.size() ? pos_ + n - b.size() : 0;
        const std::size_t fits = growth > fs_.freeSpace ? n - (growth - fs_.freeSpace) : n;
        // A write that fits in part succeeds with wrote below n, so the caller has to compare the
        // two. DiskFull comes when not one byte fits; an empty write still succeeds.
        if (fits == 0 && n > 0) return error(FileErrorKind::DiskFull, fs_);
        if (pos_ + fits > b.size()) {
            fs_.freeSpace -= pos_ + fits - b.size();
            b.resize(pos_ + fits);
        }
        std::copy_n(from, fits, b.begin() + static_cast<std::ptrdiff_t>(pos_));
        pos_ += fits;
        wrote = fits;
        fs_.changed();
        return {};
    }
    // Truncates at the current position and keeps what lies before it. At the end of the file
    // there is nothing to cut, so no state is recorded.
    FileError cutHere() override {
        std::string& b = bytes();
        if (!device_ && pos_ < b.size()) {
            // The size is needed before the resize, which would make the difference zero.
            fs_.release(b.size() - pos_);
            b.resize(pos_);
            fs_.changed();
        }
        return {};
    }
    // Writes land in the map at once, so nothing is waiting to be flushed.
    FileError flush() override { return {}; }
    FileError linkCount(std::uint32_t& links) override {
        auto l = fs_.linkCounts.find(path_);
        links = l == fs_.linkCounts.end() ? 1 : l->second;
        return {};
    }
    FileError finalPath(std::string& path) override {
        path = path_;
        return {};
    }
    FileError close() override { return {}; }

private:
    // Looked up afresh at each use, so two handles on one path see each other's changes. The
    // lookup makes an empty entry when the path has none.
    std::string& bytes() { return fs_.files[path_]; }

    HeadlessFileSystem& fs_;
    std::string path_;
    bool device_;
    // Shared by reading, writing and cutting: a read moves the place where the next write lands.
    std::size_t pos_ = 0;
};

}  // namespace

// Splits at the last backslash and drops it: "C:\a\b.txt" gives "C:\a", a bare name gives "".
// Entries in missingFolders therefore match without a closing backslash.
std::string HeadlessFileSystem::folderPart(const std::string& path) {
    const auto cut = path.find_last_of('\\');
    return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

// Follows a single link; a target that is itself a link is not followed further.
std::string HeadlessFileSystem::resolve(const std::string& path) const {
    auto l = symlinks.find(path);
    return l == symlinks.end() ? path : l->second;
}

// A path listed just as unreadable, unwritable or a device counts as existing, with no entry in
// `files` needed. Links are not followed here, so callers resolve first where they want the
// target.
bool HeadlessFileSystem::exists(const std::string& path) const {
    return files.count(path) || folders.count(path) || unreadable.count(path) || unwritable.count(path) ||
           devices.count(path);
}

PathFacts HeadlessFileSystem::facts(const std::string& link) {
    const std::string path = resolve(link);
    PathFacts f;
    if (!exists(path)) {
        // The immediate parent alone decides between the two errors: with "C:\a" missing, "C:\a\x"
        // is PathNotFound but "C:\a\b\x" is FileNotFound.
        f.error = error(
            missingFolders.count(folderPart(path)) ? FileErrorKind::PathNotFound : FileErrorKind::FileNotFound, *this);
        return f;
    }
    f.folder = folders.count(path) != 0;
    f.readOnly = readOnly.count(path) != 0;
    f.hidden = hidden.count(path) != 0;
    f.system = system.count(path) != 0;
    return f;
}

// The checks run in a fixed order, and the first that applies sets the error, so a path with
// several troubles reports the earliest.
std::unique_ptr<OpenFile> HeadlessFileSystem::open(const std::string& link, FileAccess access, FileShare,
                                                   FileCreation creation, FileError& e) {
    e = {};
    // Tested on the name as given, before links are resolved, so a link pointing to nothing also
    // blocks CreateNew.
    if (creation == FileCreation::CreateNew && (exists(link) || symlinks.count(link))) {
        e = error(FileErrorKind::AlreadyExists, *this);
        return nullptr;
    }
    const std::string path = resolve(link);
    if (missingFolders.count(folderPart(path))) {
        e = error(FileErrorKind::PathNotFound, *this);
        return nullptr;
    }
    // Devices leave here, before the failure hook and the held counts, and are neither emptied nor
    // listed in `created`.
    if (devices.count(path)) return std::make_unique<HeadlessOpenFile>(*this, path, true);
    if (folders.count(path)) {
        e = error(FileErrorKind::AccessDenied, *this);
        return nullptr;
    }
    const bool writing = access == FileAccess::Write;
    if (writing && failure)
        if (FileError f = failure("write", path)) {
            e = f;
            return nullptr;
        }
    const auto& refused = writing ? unwritable : unreadable;
    if (auto r = refused.find(path); r != refused.end()) {
        e = {FileErrorKind::Other, r->second};
        return nullptr;
    }
    // A count of 2 refuses two opens and lets the third through; a negative count is never
    // lowered, so it refuses for good.
    if (auto h = held.find(path); h != held.end() && h->second != 0) {
        if (h->second > 0) --h->second;
        e = error(FileErrorKind::SharingViolation, *this);
        return nullptr;
    }
    if (writing && readOnly.count(path)) {
        e = error(FileErrorKind::AccessDenied, *this);
        return nullptr;
    }
    if (creation == FileCreation::OpenExisting && !files.count(path)) {
        e = error(FileErrorKind::FileNotFound, *this);
        return nullptr;
    }
    if (creation == FileCreation::CreateNew) created.push_back(path);
    // Modes other than OpenExisting start from an empty file. The index makes a missing one with
    // size 0, so the release is then nothing; an old file's size must be released before clear()
    // loses it.
    if (creation != FileCreation::OpenExisting) {
        release(files[path].size());
        files[path].clear();
        changed();
    }
    return std::make_unique<HeadlessOpenFile>(*this, path, false);
}

// Refusals come first, and the move is logged after the last of them, so `moves` holds just those
// that took place.
FileError HeadlessFileSystem::moveReplacing(const std::string& from, const std::string& to) {
    if (auto m = moveFails.find(to); m != moveFails.end()) return {FileErrorKind::Other, m->second};
    if (failure)
        if (FileError f = failure("rename", from)) return f;
    auto f = files.find(from);
    if (f == files.end()) return error(FileErrorKind::FileNotFound, *this);
    if (folders.count(to)) return error(FileErrorKind::AccessDenied, *this);
    moves.push_back(from + " -> " + to);
    std::string bytes = std::move(f->second);
    files.erase(f);
    // The moved bytes were already counted against the disk under the old name; what comes free is
    // the overwritten file.
    if (auto old = files.find(to); old != files.end()) release(old->second.size());
    symlinks.erase(to);  // a move replaces a link itself, not what it points to
    files[to] = std::move(bytes);
    for (auto* attribute : {&hidden, &system, &readOnly}) {
        // The target's own attribute goes first, so it ends up with exactly what the source had,
        // even when that is none.
        attribute->erase(to);
        if (attribute->erase(from)) attribute->insert(to);
    }
    changed();
    return {};
}

// As the system it stands in for here does it: the replaced name takes the replacement's attributes.
FileError HeadlessFileSystem::replaceKeeping(const std::string& replacement, const std::string& replaced) {
    // Unlike a plain move, this needs the target to exist already. Its refusals are counted in
    // replaceHeld, apart from the opens counted in `held`.
    if (!files.count(replaced)) return error(FileErrorKind::FileNotFound, *this);
    if (auto h = replaceHeld.find(replaced); h != replaceHeld.end() && h->second != 0) {
        if (h->second > 0) --h->second;
        return error(FileErrorKind::SharingViolation, *this);
    }
    return moveReplacing(replacement, replaced);
}

// Copies hidden and system from `like`, clearing those that are off; its readOnly and folder flags
// are ignored.
FileError HeadlessFileSystem::setAttributes(const std::string& path, const PathFacts& like) {
    if (!exists(path)) return error(FileErrorKind::FileNotFound, *this);
    for (auto [set, on] : {std::pair{&hidden, like.hidden}, std::pair{&system, like.system}}) {
        if (on)
            set->insert(path);
        else
            set->erase(path);
    }
    return {};
}

FileError HeadlessFileSystem::remove(const std::string& path) {
    // Asked before the lookup, so a test can fail the removal even of a file that is not there.
    if (failure)
        if (FileError f = failure("remove", path)) return f;
    auto f = files.find(path);
    if (f == files.end()) return error(FileErrorKind::FileNotFound, *this);
    release(f->second.size());
    files.erase(f);
    changed();
    return {};
}

// True for a link whose target does not exist; otherwise `target` is left as it was.
bool HeadlessFileSystem::linkToNothing(const std::string& path, std::string& target) {
    auto l = symlinks.find(path);
    if (l == symlinks.end() || exists(l->second)) return false;
    target = l->second;
    return true;
}

std::string HeadlessFileSystem::reasonFor(FileErrorKind kind) {
    switch (kind) {
        case FileErrorKind::None:
            return {};
        case FileErrorKind::FileNotFound:
            return "The system cannot find the file specified.";
        case FileErrorKind::PathNotFound:
            return "The system cannot find the path specified.";
        case FileErrorKind::InvalidName:
            return "The filename, directory name, or volume label syntax is incorrect.";
        case FileErrorKind::AlreadyExists:
            return "The file exists.";
        case FileErrorKind::SharingViolation:
            return "The process cannot access the file because it is being used by another process.";
        case FileErrorKind::LockViolation:
            return "The process cannot access the file because another process has locked a portion of the file.";
        case FileErrorKind::AccessDenied:
            return "Access is denied.";
        case FileErrorKind::DiskFull:
            return "There is not enough space on the disk.";
        case FileErrorKind::NotEnoughMemory:
            return "Not enough memory resources are available to process this command.";
        // Takes in Other, whose real reason the test supplies in maps such as unwritable and
        // moveFails.
        default:
            return "The request failed.";
    }
}

}  // namespace vantrel::platform::headless
