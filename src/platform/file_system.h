// The file primitives of the seam: open with a share mode, read, write, flush, move, delete, the facts
// of a path and the system folders, and the tree primitives a move of a whole folder needs. Deciding
// what to do with them (what is missing, how a save replaces a file) is the file policies' business,
// above; a backend only makes the calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::platform {

// Bytes in one allocation that is not filled before it is written: a file is read straight into it.
class ByteBuffer {
public:
    ByteBuffer() = default;
    // Throws std::bad_alloc when the memory is not there.
    static ByteBuffer allocate(std::size_t size) {
        ByteBuffer b;
        b.bytes_.reset(new char[size == 0 ? 1 : size]);
        b.size_ = size;
        return b;
    }
    static ByteBuffer copyOf(std::string_view bytes) {
        ByteBuffer b = allocate(bytes.size());
        if (!bytes.empty()) std::char_traits<char>::copy(b.data(), bytes.data(), bytes.size());
        return b;
    }
    char* data() { return bytes_.get(); }
    const char* data() const { return bytes_.get(); }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::string_view view() const { return {bytes_.get(), size_}; }
    // Forgets the bytes after the first n (the allocation stays as it is).
    void truncate(std::size_t n) {
        if (n < size_) size_ = n;
    }
    // Hands the allocation over (its size is size()); the buffer is empty afterwards.
    std::unique_ptr<char[]> release() {
        size_ = 0;
        return std::move(bytes_);
    }

private:
    std::unique_ptr<char[]> bytes_;
    std::size_t size_ = 0;
};

// Why a call failed, as far as the policies need to tell the cases apart. `Other` carries only the
// system's reason.
enum class FileErrorKind {
    None,
    FileNotFound,
    PathNotFound,
    InvalidName,
    BadNetPath,
    InvalidDrive,
    BadPathName,
    NotAFolder,  // a part of the path that should be a folder is not one
    AlreadyExists,
    SharingViolation,
    LockViolation,
    AccessDenied,
    DiskFull,
    NotEnoughMemory,
    Other,
};

struct FileError {
    FileErrorKind kind = FileErrorKind::None;
    std::string reason;  // the system's text, without a trailing line break
    explicit operator bool() const { return kind != FileErrorKind::None; }
};

// What the system says of a path without opening it (of what a link points to, where it can).
struct PathFacts {
    FileError error;  // set when the path could not be asked about (a missing file among others)
    bool folder = false;
    bool readOnly = false;
    bool hidden = false, system = false, archive = false;
    std::uint32_t mode = 0;  // the permission bits (with setuid, setgid and sticky) where the system has them
};

enum class FileAccess { Read, Write };
enum class FileShare { None, Read };
enum class FileCreation {
    OpenExisting,
    CreateAlways,
    CreateNew,  // fails with AlreadyExists when the name is taken
};
enum class FileType { Disk, Character, Pipe, Unknown };

// An open file; closed when it goes.
class OpenFile {
public:
    virtual ~OpenFile() = default;
    virtual FileType type() = 0;
    virtual FileError size(std::uint64_t& size) = 0;
    // One read of at most `want` bytes; got == 0 at the end of the file.
    virtual FileError read(char* into, std::size_t want, std::size_t& got) = 0;
    // One write of at most `n` bytes; wrote may be less than n.
    virtual FileError write(const char* bytes, std::size_t n, std::size_t& wrote) = 0;
    // Cuts the file at the current position (the end of what was written).
    virtual FileError cutHere() = 0;
    virtual FileError flush() = 0;
    // How many names the file has (hard links).
    virtual FileError linkCount(std::uint32_t& links) = 0;
    // The full path of the file itself, with every symbolic link on the way resolved.
    virtual FileError finalPath(std::string& path) = 0;
    // Closes the file now; a second close does nothing.
    virtual FileError close() = 0;
};

// What a folder holds, one name each, as the folder itself tells it (a link is a link unless followed).
enum class EntryType { File, Folder, Link, Other };
struct FolderEntry {
    std::string name;
    EntryType type = EntryType::Other;
};

// What tells one file apart from another (two names of one file, a link and what it points to), and
// the facts a copy is compared by.
struct FileIdentity {
    std::uint64_t device = 0, node = 0;  // device and inode; volume and file index on Windows
    EntryType type = EntryType::Other;
    std::uint64_t size = 0;
    std::uint32_t mode = 0;      // the permission bits where the system has them
    std::int64_t modified = 0;   // nanoseconds since 1970 (or the system's own epoch: compared only)
    bool sameFile(const FileIdentity& o) const { return device == o.device && node == o.node; }
};

// A folder held by this run until it goes; other runs that ask for it wait.
class FolderLock {
public:
    virtual ~FolderLock() = default;
};

class FileSystem {
public:
    virtual ~FileSystem() = default;

    virtual PathFacts facts(const std::string& path) = 0;
    // Null on failure, with the error set.
    virtual std::unique_ptr<OpenFile> open(const std::string& path, FileAccess access, FileShare share,
                                           FileCreation creation, FileError& error) = 0;
    // Moves `from` onto `to`, replacing it, and returns only when the move is on the disk.
    virtual FileError moveReplacing(const std::string& from, const std::string& to) = 0;
    // Puts `replacement` in the place of the existing file `replaced`, which keeps what the system
    // keeps of it (its creation time and security where the system does that).
    virtual FileError replaceKeeping(const std::string& replacement, const std::string& replaced) = 0;
    // Gives the file the hidden, system and archive attributes of `like` (and its permission bits,
    // where the system has them).
    virtual FileError setAttributes(const std::string& path, const PathFacts& like) = 0;
    virtual FileError remove(const std::string& path) = 0;
    // True when path is a symbolic link (not followed) whose target names nothing; `target` is what
    // the link names, or empty where the system does not tell.
    virtual bool linkToNothing(const std::string& path, std::string& target) = 0;

    // A save in flight, as the program's stop requests see it (on POSIX: SIGINT, SIGTERM, SIGHUP).
    // Between saveStarts and saveEnds a request to stop is held back: the save asks stopAsked between
    // its steps and, when it is true, puts everything back; saveEnds then carries the request out.
    virtual void saveStarts() {}
    virtual bool stopAsked() { return false; }
    virtual void saveEnds() {}
    // The folders a system program is taken from, in the order they are searched.
    virtual std::vector<std::string> systemFolders() = 0;
    // The system's text for an error the policies decide on themselves.
    virtual std::string reasonFor(FileErrorKind kind) = 0;
    // Waits before a file held by another program is asked for again.
    virtual void pause(int milliseconds) = 0;

    // The tree primitives; a backend without them fails each with Other.
    // The names in a folder (without "." and ".."), links as links unless followLinks.
    virtual FileError listFolder(const std::string& path, bool followLinks, std::vector<FolderEntry>& entries);
    // A new folder with these rights (0: the system's default); AlreadyExists when the name is taken.
    virtual FileError makeFolder(const std::string& path, std::uint32_t mode);
    // A folder renamed; never onto a name that is taken (AlreadyExists).
    virtual FileError renameFolder(const std::string& from, const std::string& to);
    // A folder and all it holds removed; a symbolic link inside is removed as a link, never followed.
    // On failure `failedAt` names what could not be removed (or listed).
    virtual FileError removeTree(const std::string& path, std::string& failedAt);
    // `from` copied to the new file `to` (never replacing one) with its rights and times; the holes of
    // a sparse file stay holes. A half-written `to` may be left on failure.
    virtual FileError copyFile(const std::string& from, const std::string& to);
    // Gives `path` the modification time and rights of `like` (for folders, once they are filled).
    virtual FileError keepTimes(const std::string& like, const std::string& path);
    virtual FileError identity(const std::string& path, bool followLinks, FileIdentity& id);
    // Waits for the lock on `folder`. `holder` says who takes it ("the move of Gun.rte"), as a run that
    // waits for it is told: `waiting` is called (once, before it waits) with what the holder said, and
    // the process that holds it.
    virtual std::unique_ptr<FolderLock> lockFolder(const std::string& folder, const std::string& holder,
                                                   const std::function<void(const std::string&)>& waiting,
                                                   FileError& error);
};

namespace detail {
inline FileError noTree() { return {FileErrorKind::Other, "not available on this file system"}; }
}  // namespace detail
inline FileError FileSystem::listFolder(const std::string&, bool, std::vector<FolderEntry>&) { return detail::noTree(); }
inline FileError FileSystem::makeFolder(const std::string&, std::uint32_t) { return detail::noTree(); }
inline FileError FileSystem::renameFolder(const std::string&, const std::string&) { return detail::noTree(); }
inline FileError FileSystem::removeTree(const std::string& path, std::string& failedAt) {
    failedAt = path;
    return detail::noTree();
}
inline FileError FileSystem::copyFile(const std::string&, const std::string&) { return detail::noTree(); }
inline FileError FileSystem::keepTimes(const std::string&, const std::string&) { return detail::noTree(); }
inline FileError FileSystem::identity(const std::string&, bool, FileIdentity&) { return detail::noTree(); }
inline std::unique_ptr<FolderLock> FileSystem::lockFolder(const std::string&, const std::string&,
                                                          const std::function<void(const std::string&)>&,
                                                          FileError& error) {
    error = detail::noTree();
    return nullptr;
}

// The whole content of an existing file, or why there is none.
struct FileReadResult {
    enum class Status { Ok, NotAFile, Failed, TooLarge } status = Status::NotAFile;
    ByteBuffer bytes;        // the whole content when Ok
    std::string reason;      // the system's reason when Failed
    std::uint64_t size = 0;  // the file's size when TooLarge
};

struct FileWriteResult {
    bool ok = false;
    std::string reason;        // the system's reason when not ok; empty when the writer gave up by itself
    bool namesDevice = false;  // not ok because the path names a device, not a file
    bool linkToNothing = false;  // not ok because the path is a symbolic link to nothing (the reason says to what)
};

// How an element that loads files reads one (set by whoever builds the element).
using FileReader = std::function<FileReadResult(const std::string& path, std::uint64_t maxBytes)>;

}  // namespace vantrel::platform
