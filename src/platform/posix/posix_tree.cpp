// The POSIX tree primitives: folders listed, made, renamed and removed without following links, files
// copied as cp copies them (holes kept), and a folder's lock with a note of who holds it.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/posix/posix_file_system.h"

namespace vantrel::platform::posix {

namespace {

FileError lastError() { return errorFor(errno); }

EntryType typeOf(mode_t m) {
    if (S_ISREG(m)) return EntryType::File;
    if (S_ISDIR(m)) return EntryType::Folder;
    if (S_ISLNK(m)) return EntryType::Link;
    return EntryType::Other;
}

// The folder that holds `path` and the name in it (trailing slashes ignored).
void splitPath(std::string path, std::string& folder, std::string& name) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const auto cut = path.find_last_of('/');
    folder = cut == std::string::npos ? "." : cut == 0 ? "/" : path.substr(0, cut);
    name = cut == std::string::npos ? path : path.substr(cut + 1);
}

// Closes a descriptor when it goes.
struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

// The names in the open folder `dir` (which it takes over), links not followed unless asked.
FileError listAt(int dir, bool followLinks, std::vector<FolderEntry>& entries) {
    DIR* d = ::fdopendir(dir);
    if (!d) {
        const FileError e = lastError();
        ::close(dir);
        return e;
    }
    errno = 0;
    while (const dirent* de = ::readdir(d)) {
        const std::string name = de->d_name;
        if (name == "." || name == "..") continue;
        FolderEntry e{name, EntryType::Other};
        unsigned char t = de->d_type;
        if (t == DT_REG) e.type = EntryType::File;
        if (t == DT_DIR) e.type = EntryType::Folder;
        if (t == DT_LNK) e.type = EntryType::Link;
        if (t == DT_UNKNOWN || (t == DT_LNK && followLinks)) {
            struct stat st {};
            if (::fstatat(::dirfd(d), de->d_name, &st, followLinks ? 0 : AT_SYMLINK_NOFOLLOW) == 0)
                e.type = typeOf(st.st_mode);
        }
        entries.push_back(std::move(e));
        errno = 0;
    }
    const FileError e = errno ? lastError() : FileError{};
    ::closedir(d);
    std::sort(entries.begin(), entries.end(), [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    return e;
}

// `name` in the open folder `parent` removed, a folder with all it holds; a link is removed itself.
FileError removeAt(int parent, const std::string& name, const std::string& path, std::string& failedAt) {
    struct stat st {};
    if (::fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return failedAt = path, lastError();
    if (S_ISDIR(st.st_mode)) {
        const int dir = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (dir < 0) return failedAt = path, lastError();
        const int kept = ::dup(dir);  // fdopendir takes `dir`; the removals go through `kept`
        std::vector<FolderEntry> inside;
        FileError e = kept < 0 ? lastError() : listAt(dir, false, inside);
        if (kept < 0) ::close(dir);
        const Fd hold(kept);
        if (e) return failedAt = path, e;
        for (const FolderEntry& in : inside)
            if (FileError r = removeAt(kept, in.name, path + "/" + in.name, failedAt)) return r;
        if (::unlinkat(parent, name.c_str(), AT_REMOVEDIR) != 0) return failedAt = path, lastError();
        return {};
    }
    if (::unlinkat(parent, name.c_str(), 0) != 0) return failedAt = path, lastError();
    return {};
}

// The bytes [from, to) of `in` copied to the same place of `out`, by the kernel where it can.
bool copyRange(int in, int out, off_t from, off_t to) {
    off_t inAt = from, outAt = from;
    while (inAt < to) {
        const ssize_t n = ::copy_file_range(in, &inAt, out, &outAt, static_cast<size_t>(to - inAt), 0);
        if (n > 0) continue;
        if (n == 0) return true;  // the file shrank under the copy
        if (errno == EINTR) continue;
        if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP) break;
        return false;
    }
    std::vector<char> block(std::size_t{1} << 16);
    while (inAt < to) {
        const ssize_t got = ::pread(in, block.data(), std::min<off_t>(to - inAt, static_cast<off_t>(block.size())), inAt);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return got == 0;
        for (ssize_t put = 0; put < got;) {
            const ssize_t n = ::pwrite(out, block.data() + put, static_cast<size_t>(got - put), outAt);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return false;
            put += n, outAt += n;
        }
        inAt += got;
    }
    return true;
}

// Only the parts of `in` that hold data are copied; the holes between stay holes, and the size is set last.
bool copySparse(int in, int out, off_t size) {
    for (off_t at = 0; at < size;) {
        const off_t data = ::lseek(in, at, SEEK_DATA);
        if (data < 0 && errno == ENXIO) break;  // a hole up to the end
        if (data < 0) return copyRange(in, out, at, size);  // the file system cannot tell: all of it
        off_t hole = ::lseek(in, data, SEEK_HOLE);
        if (hole < 0) hole = size;
        if (!copyRange(in, out, data, std::min(hole, size))) return false;
        at = hole;
    }
    return ::ftruncate(out, size) == 0;
}

FileIdentity identityFrom(const struct stat& st) {
    FileIdentity id;
    id.device = st.st_dev;
    id.node = st.st_ino;
    id.type = typeOf(st.st_mode);
    id.size = static_cast<std::uint64_t>(st.st_size);
    id.mode = st.st_mode & 07777;
    id.modified = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return id;
}

// The folder's descriptor holds the lock; the note beside it goes first when the lock does.
class PosixFolderLock : public FolderLock {
public:
    PosixFolderLock(int fd, std::string note) : fd_(fd), note_(std::move(note)) {}
    ~PosixFolderLock() override {
        ::unlink(note_.c_str());
        ::close(fd_);
    }

private:
    int fd_;
    std::string note_;
};

std::string readNote(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return {};
    char text[512];
    const ssize_t n = ::read(fd, text, sizeof text);
    ::close(fd);
    std::string s = n > 0 ? std::string(text, static_cast<std::size_t>(n)) : std::string();
    // Shown to the user: a line of plain text only.
    s.erase(std::remove_if(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }), s.end());
    return s;
}

}  // namespace

FileError PosixFileSystem::listFolder(const std::string& path, bool followLinks, std::vector<FolderEntry>& entries) {
    entries.clear();
    const int dir = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLinks ? 0 : O_NOFOLLOW));
    if (dir < 0) return lastError();
    return listAt(dir, followLinks, entries);
}

FileError PosixFileSystem::makeFolder(const std::string& path, std::uint32_t mode) {
    if (::mkdir(path.c_str(), mode ? (mode & 07777) : 0777) != 0) return lastError();
    // The rights as asked, not as the umask leaves them.
    if (mode && ::chmod(path.c_str(), mode & 07777) != 0) return lastError();
    return {};
}

FileError PosixFileSystem::renameFolder(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
        if (errno != EINVAL && errno != ENOSYS) return lastError();
        // A file system without the flag: the name looked at first (a run that holds the lock is alone).
        struct stat st {};
        if (::lstat(to.c_str(), &st) == 0) return errorFor(EEXIST);
        if (::rename(from.c_str(), to.c_str()) != 0) return lastError();
    }
    std::string folder, name;
    splitPath(to, folder, name);
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) ::fsync(dir), ::close(dir);
    return {};
}

FileError PosixFileSystem::removeTree(const std::string& path, std::string& failedAt) {
    std::string folder, name;
    splitPath(path, folder, name);
    const int parent = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0) return failedAt = folder, lastError();
    const Fd hold(parent);
    return removeAt(parent, name, path, failedAt);
}

FileError PosixFileSystem::copyFile(const std::string& from, const std::string& to) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (in < 0) return lastError();
    const Fd holdIn(in);
    struct stat st {};
    if (::fstat(in, &st) != 0) return lastError();
    if (!S_ISREG(st.st_mode)) return {FileErrorKind::AccessDenied, "not a regular file"};
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) return lastError();
    const Fd holdOut(out);
    const bool sparse = static_cast<std::uint64_t>(st.st_blocks) * 512 < static_cast<std::uint64_t>(st.st_size);
    const bool copied = sparse ? copySparse(in, out, st.st_size) : copyRange(in, out, 0, st.st_size);
    if (!copied || ::fchmod(out, st.st_mode & 07777) != 0) return lastError();
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (::futimens(out, times) != 0) return lastError();
    return {};
}

FileError PosixFileSystem::keepTimes(const std::string& like, const std::string& path) {
    struct stat st {};
    if (::stat(like.c_str(), &st) != 0) return lastError();
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (::chmod(path.c_str(), st.st_mode & 07777) != 0 || ::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0)
        return lastError();
    return {};
}

FileError PosixFileSystem::identity(const std::string& path, bool followLinks, FileIdentity& id) {
    struct stat st {};
    if ((followLinks ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0) return lastError();
    id = identityFrom(st);
    return {};
}

std::unique_ptr<FolderLock> PosixFileSystem::lockFolder(const std::string& folder, const std::string& holder,
                                                        const std::function<void(const std::string&)>& waiting,
                                                        FileError& error) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return error = lastError(), nullptr;
    const std::string note = (folder.empty() || folder.back() == '/' ? folder : folder + "/") + kLockNoteName;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK) return error = lastError(), ::close(fd), nullptr;
        if (waiting) waiting(readNote(note));
        while (::flock(fd, LOCK_EX) != 0)
            if (errno != EINTR) return error = lastError(), ::close(fd), nullptr;
    }
    // The note is only for others to read: a note that cannot be written takes nothing from the lock.
    const int n = ::open(note.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (n >= 0) {
        const std::string text = holder + " by process " + std::to_string(::getpid());
        (void)!::write(n, text.data(), text.size());
        ::close(n);
    }
    error = {};
    return std::make_unique<PosixFolderLock>(fd, note);
}

}  // namespace vantrel::platform::posix
