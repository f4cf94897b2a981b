// The POSIX file primitives.
#include "platform/posix/posix_file_system.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace vantrel::platform::posix {

namespace {

// Carries out the file primitives with system calls and sorts their errno values into the kinds
// that callers test for. An open hands back a PosixFile, which owns the descriptor until it is
// closed or destroyed. A new file takes an old one's place by a rename, after which the folder is
// flushed too; replaceKeeping first gives it the old file's rights and, where allowed, its owner
// and group.
FileErrorKind kindOf(int e) {
    switch (e) {
        case ENOENT: return FileErrorKind::FileNotFound;
        case ENOTDIR: return FileErrorKind::NotAFolder;
        case ENAMETOOLONG:
        case EINVAL: return FileErrorKind::InvalidName;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR: return FileErrorKind::AccessDenied;
        case ENOSPC:
        case EDQUOT:
        case EFBIG: return FileErrorKind::DiskFull;
        case ENOMEM: return FileErrorKind::NotEnoughMemory;
        case EEXIST: return FileErrorKind::AlreadyExists;
        default: return FileErrorKind::Other;
    }
}

// Call it straight after the failed call, since any other call in between may overwrite errno.
FileError lastError() { return errorFor(errno); }

class PosixFile : public OpenFile {
public:
    PosixFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    ~PosixFile() override { close(); }

    FileType type() override {
        struct stat st {};
        if (::fstat(fd_, &st) != 0) return FileType::Unknown;
        if (S_ISREG(st.st_mode)) return FileType::Disk;
        if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return FileType::Character;
        if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) return FileType::Pipe;
        return FileType::Unknown;
    }
    FileError size(std::uint64_t& size) override {
        struct stat st {};
        if (::fstat(fd_, &st) != 0) return lastError();
        size = static_cast<std::uint64_t>(st.st_size);
        return {};
    }
    FileError read(char* into, std::size_t want, std::size_t& got) override {
        ssize_t n;
        // A signal that arrives before any byte was read is no failure, so the read is repeated.
        // Fewer bytes than wanted may come back; a got of 0 is the end of the file.
        do n = ::read(fd_, into, want);
        while (n < 0 && errno == EINTR);
        if (n < 0) return lastError();
        got = static_cast<std::size_t>(n);
        return {};
    }
    FileError write(const char* bytes, std::size_t n, std::size_t& wrote) override {
        ssize_t w;
        do w = ::write(fd_, bytes, n);
        while (w < 0 && errno == EINTR);
        if (w < 0) return lastError();
        // May be less than n, on a nearly full disk for instance; the rest is not written here.
        wrote = static_cast<std::size_t>(w);
        startWriteBack(wrote);
        return {};
    }
    FileError cutHere() override {
        // The cut falls where the last read or write ended: 300 bytes written over a file of 1000
        // leave a file of 300.
        const off_t at = ::lseek(fd_, 0, SEEK_CUR);
        if (at < 0 || ::ftruncate(fd_, at) != 0) return lastError();
        return {};
    }
    FileError flush() override { return ::fsync(fd_) == 0 ? FileError{} : lastError(); }
    FileError linkCount(std::uint32_t& links) override {
        struct stat st {};
        if (::fstat(fd_, &st) != 0) return lastError();
        links = static_cast<std::uint32_t>(st.st_nlink);
        return {};
    }
    FileError finalPath(std::string& path) override {
        char resolved[PATH_MAX];
        // Resolved from the name given to open, not from the descriptor, so a relative name is
        // taken from the current folder.
        if (!::realpath(path_.c_str(), resolved)) return lastError();
        path = resolved;
        return {};
    }
    FileError close() override {
        if (fd_ < 0) return {};
        const int r = ::close(fd_);
        // Cleared even when close fails, so that the destructor cannot close the number again
        // after another file has received it.
        fd_ = -1;
        return r == 0 ? FileError{} : lastError();
    }

private:
    // The disk starts on what has been written while the rest is still being made, so that the
    // flush at the end of a long write waits only for its last part.
    void startWriteBack(std::size_t wrote) {
#ifdef __linux__
        written_ += wrote;
        // Writes of 3 MiB each pass here at 3 and 6 and start the disk on bytes 0 to 9 MiB at the
        // third. The counts serve as file offsets because a file opens at 0 and no method moves
        // the position. The result is ignored: only flush reports whether the data reached the
        // disk.
        if (written_ - started_ < kWriteBackStep) return;
        ::sync_file_range(fd_, static_cast<off_t>(started_), static_cast<off_t>(written_ - started_),
                          SYNC_FILE_RANGE_WRITE);
        started_ = written_;
#else
        (void)wrote;
#endif
    }

    static constexpr std::uint64_t kWriteBackStep = std::uint64_t{8} << 20;
    int fd_;
    std::string path_;
    std::uint64_t written_ = 0, started_ = 0;
};

// "/tmp/a" gives "/tmp", "/a" gives "/", and a bare "a" gives ".", so the result can always be
// opened as a folder name.
std::string folderOfPath(const std::string& path) {
    const auto cut = path.find_last_of('/');
    if (cut == std::string::npos) return ".";
    return cut == 0 ? "/" : path.substr(0, cut);
}

}  // namespace

FileError errorFor(int errnoValue) { return {kindOf(errnoValue), std::strerror(errnoValue)}; }

PathFacts PosixFileSystem::facts(const std::string& path) {
    PathFacts f;
    struct stat st {};
    // Follows links, so a link to a missing file is reported as not found; linkToNothing tells the
    // two apart.
    if (::stat(path.c_str(), &st) != 0) {
        f.error = lastError();
        return f;
    }
    f.folder = S_ISDIR(st.st_mode);
    // A file nobody may write is read-only, as the attribute says on Windows.
    f.readOnly = (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
    // Keeps the rights with setuid, setgid and the sticky bit, and drops the file type.
    f.mode = st.st_mode & 07777;
    return f;
}

// A file opened to be written for nobody else is held with an exclusive lock of its own for as long
// as it is open: another such open of it (a second save of the file, from this program or another
// run of it) is refused as a sharing violation, as Windows refuses it, instead of writing beside the
// first. Readers and other programs are not held back (the lock is advisory). The file is cut to
// nothing only once the lock is ours, so a refused open never empties a file another save holds.
std::unique_ptr<OpenFile> PosixFileSystem::open(const std::string& path, FileAccess access, FileShare share,
                                                FileCreation creation, FileError& error) {
    int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;  // a pipe or a terminal never blocks the open
    const bool exclusive = access == FileAccess::Write && share == FileShare::None;
    if (access == FileAccess::Read)
        flags |= O_RDONLY;
    else
        flags |= O_WRONLY | (creation == FileCreation::CreateAlways ? O_CREAT | (exclusive ? 0 : O_TRUNC)
                             : creation == FileCreation::CreateNew  ? O_CREAT | O_EXCL
                                                                    : 0);
    const int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0) {
        error = lastError();
        return nullptr;
    }
    if (exclusive) {
        struct stat st {};
        const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
        if (regular && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int e = errno;
            ::close(fd);
            error = e == EWOULDBLOCK ? FileError{FileErrorKind::SharingViolation,
                                                 "The process cannot access the file because it is being used by "
                                                 "another process"}
                                     : errorFor(e);
            return nullptr;
        }
        if (regular && creation == FileCreation::CreateAlways && ::ftruncate(fd, 0) != 0) {
            error = lastError();
            ::close(fd);
            return nullptr;
        }
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return std::make_unique<PosixFile>(fd, path);
}

namespace {

// The move itself is on the disk only when its folder is.
FileError syncFolderOf(const std::string& path) {
    const int dir = ::open(folderOfPath(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that cannot be opened, perhaps for lack of read rights, does not turn a finished
    // move into a failure.
    if (dir < 0) return {};
    const int r = ::fsync(dir);
    // Saved now because close may change errno.
    const int e = errno;
    ::close(dir);
    // EINVAL means that this file system cannot flush a folder, which is accepted. Any other error
    // is returned although the rename has already happened.
    return r != 0 && e != EINVAL ? errorFor(e) : FileError{};
}

}  // namespace

FileError PosixFileSystem::moveReplacing(const std::string& from, const std::string& to) {
    struct stat st {};
    // lstat looks at the link itself, so a link, folder or device at the target is refused instead
    // of replaced. A target that does not exist passes.
    if (::lstat(to.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return {FileErrorKind::AccessDenied, "not a regular file"};
    if (::rename(from.c_str(), to.c_str()) != 0) return lastError();
    return syncFolderOf(to);
}

FileError PosixFileSystem::replaceKeeping(const std::string& replacement, const std::string& replaced) {
    struct stat st {};
    // Unlike moveReplacing, this needs an existing target, whose owner, group and rights are
    // copied.
    if (::lstat(replaced.c_str(), &st) != 0) return lastError();
    if (!S_ISREG(st.st_mode)) return {FileErrorKind::AccessDenied, "not a regular file"};
    // The owner and group stay where we may keep them (root saving a user's file; a group we are in),
    // otherwise the file is ours. The rights come after: a change of owner takes setuid and setgid away.
    if (::chown(replacement.c_str(), st.st_uid, st.st_gid) != 0 && ::chown(replacement.c_str(), -1, st.st_gid) != 0)
        errno = 0;
    // Done before the rename, so the final name never shows the new content with the wrong rights,
    // and a failure leaves the old file in place.
    if (::chmod(replacement.c_str(), st.st_mode & 07777) != 0) return lastError();
    if (::rename(replacement.c_str(), replaced.c_str()) != 0) return lastError();
    return syncFolderOf(replaced);
}

FileError PosixFileSystem::setAttributes(const std::string& path, const PathFacts& like) {
    if (like.mode == 0) return {};
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return lastError();
    // Rights that already match need no chmod, which the system would refuse to a user who does
    // not own the file.
    if ((st.st_mode & 07777) == like.mode) return {};
    return ::chmod(path.c_str(), like.mode) == 0 ? FileError{} : lastError();
}

bool PosixFileSystem::linkToNothing(const std::string& path, std::string& target) {
    struct stat st {};
    // The last test follows the link and must fail; any reason counts, a loop of links included.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode) || ::stat(path.c_str(), &st) == 0) return false;
    char named[PATH_MAX];
    const ssize_t n = ::readlink(path.c_str(), named, sizeof named);
    // readlink adds no closing zero, so the length comes from n. The target is the text stored in
    // the link and may be relative to the link's folder.
    target = n > 0 ? std::string(named, static_cast<std::size_t>(n)) : std::string();
    return true;
}

FileError PosixFileSystem::remove(const std::string& path) {
    // Removes a link itself, not the file it points to.
    return ::unlink(path.c_str()) == 0 ? FileError{} : lastError();
}

std::vector<std::string> PosixFileSystem::systemFolders() { return {"/usr/bin", "/bin"}; }

// Roughly the reverse of kindOf, for kinds that come without an errno. The two violations, which
// kindOf never yields, read as a busy file.
std::string PosixFileSystem::reasonFor(FileErrorKind kind) {
    switch (kind) {
        case FileErrorKind::FileNotFound: return std::strerror(ENOENT);
        case FileErrorKind::PathNotFound: return std::strerror(ENOENT);
        case FileErrorKind::NotAFolder: return std::strerror(ENOTDIR);
        case FileErrorKind::AccessDenied: return std::strerror(EACCES);
        case FileErrorKind::DiskFull: return std::strerror(ENOSPC);
        case FileErrorKind::NotEnoughMemory: return std::strerror(ENOMEM);
        case FileErrorKind::AlreadyExists: return std::strerror(EEXIST);
        case FileErrorKind::SharingViolation:
        case FileErrorKind::LockViolation: return std::strerror(EBUSY);
        default: return std::strerror(EINVAL);
    }
}

void PosixFileSystem::pause(int milliseconds) {
    // nanosleep wants less than a second in its second field: 1500 ms becomes 1 s and 500,000,000
    // ns. When a signal interrupts it, t receives the time left, so the repeat does not start
    // over.
    timespec t{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L};
    while (::nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
}

}  // namespace vantrel::platform::posix
