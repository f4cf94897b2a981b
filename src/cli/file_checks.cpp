// Identities of files, names with control characters and the index lock, on POSIX and on Windows.
#include "cli/file_checks.h"

#include <cstdio>
#include <filesystem>

#include "game/definition_rule.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace vantrel::cli {

// The cast matters where char is signed: without it the bytes of a UTF-8 letter would be negative
// and count as control characters.
bool holdsControlCharacters(const std::string& name) {
    for (const char c : name)
        if (static_cast<unsigned char>(c) < 32 || c == 127) return true;
    return false;
}

// A line feed comes out as the four characters \x0A. A backslash is copied unchanged, so the
// result is for showing and cannot be turned back into the name.
std::string escaped(const std::string& name) {
    std::string out;
    for (const char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 32 || u == 127) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", u);
            out += hex;
        } else {
            out += c;
        }
    }
    return out;
}

bool liesInTheRoot(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::absolute(path, ec).lexically_normal();
    // The root itself has no file name and gives false. "/a.ini" gives true, and so does
    // "/x/../a.ini", since the path is normalised first.
    return !ec && full.has_filename() && full.parent_path() == full.root_path();
}

std::string joinPath(const std::string& folder, const std::string& name, const std::string& separators) {
    if (folder.empty()) return name;
    const char last = folder.back();
    // A "/" at the end counts as a separator even when `separators` does not list it.
    if (last == '/' || separators.find(last) != std::string::npos) return folder + name;
    return folder + separators.substr(0, 1) + name;
}

std::string keptPrefix(const std::string& source, const std::string& target) {
    // The size test comes first, as the subtraction after it would wrap for a shorter target. The
    // match is on bytes, not whole folder names: "Pistol.rte/" and "MyPistol.rte/" give "My".
    // Equal folders give an empty prefix.
    if (source.empty() || target.size() <= source.size() ||
        target.compare(target.size() - source.size(), source.size(), source) != 0)
        return {};
    return target.substr(0, target.size() - source.size());
}

std::string notADefinition(std::uint64_t nuls, std::uint64_t controls) {
    const std::string why = game::whyNotADefinition(nuls, controls);
    return why.empty() ? why : why + "; left as it is";
}

#ifdef _WIN32

std::optional<FileIdentity> identityOf(const std::string& path) {
    // Access 0 asks for the attributes only, and full sharing avoids disturbing other users of the
    // file. Without FILE_FLAG_BACKUP_SEMANTICS a folder could not be opened.
    HANDLE h = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool ok = GetFileInformationByHandle(h, &info) != 0;
    const DWORD type = GetFileType(h);
    // Closed before the result is tested, so the failing path does not leak the handle.
    CloseHandle(h);
    if (!ok) return std::nullopt;
    FileIdentity id;
    id.device = info.dwVolumeSerialNumber;
    // The high half is widened before the shift; halves 1 and 2 give 0x100000002.
    id.node = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
    id.folder = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    id.regular = type == FILE_TYPE_DISK && !id.folder;
    id.size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
    return id;
}

IndexLock::~IndexLock() {
    // Closing the handle also deletes the lock file, as it was opened with
    // FILE_FLAG_DELETE_ON_CLOSE.
    if (handle_) CloseHandle(static_cast<HANDLE>(handle_));
}

bool IndexLock::acquire(const std::string& indexPath, std::string& reason) {
    const std::string name = indexPath + ".lock";
    for (int attempt = 0;; ++attempt) {
        // Share mode 0 is the lock: while this handle is open, another run's open of the same name
        // fails. OPEN_ALWAYS takes a lock file that already exists as readily as a new one.
        HANDLE h = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                               FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            handle_ = h;
            return true;
        }
        const DWORD e = GetLastError();
        // Another run holds it: wait for it (a run that was killed lets go of it with its handle).
        if ((e != ERROR_SHARING_VIOLATION && e != ERROR_ACCESS_DENIED) || attempt >= 6000) {
            reason = "cannot lock it for the update (" + name + ")";
            return false;
        }
        // An open does not wait by itself, so it is tried again: 6000 pauses of 50 ms, about five
        // minutes, before giving up.
        Sleep(50);
    }
}

#else

namespace {

// The folder a path is in, "." for a bare name.
std::string folderOf(const std::string& path) {
    // A bare "Index.ini" has an empty parent, which open() would refuse; "." names the same
    // folder.
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

}  // namespace

std::optional<FileIdentity> identityOf(const std::string& path) {
    struct stat st {};
    // stat follows links, so two names that lead to one file compare equal, and a link to nothing
    // gives no identity.
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    FileIdentity id;
    id.device = st.st_dev;
    id.node = st.st_ino;
    id.regular = S_ISREG(st.st_mode);
    id.folder = S_ISDIR(st.st_mode);
    id.size = static_cast<std::uint64_t>(st.st_size);
    return id;
}

IndexLock::~IndexLock() {
    if (fd_ >= 0) ::close(fd_);  // closing lets go of the lock
}

bool IndexLock::acquire(const std::string& indexPath, std::string& reason) {
    // The folder rather than the index itself: a save puts a new file in the index's place, which a
    // lock on the old one would not hold.
    const std::string folder = folderOf(indexPath);
    // O_CLOEXEC keeps the descriptor out of programs started meanwhile; an flock lasts until every
    // copy of its descriptor is closed.
    fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) {
        reason = std::strerror(errno);
        return false;
    }
    // Waits without a time limit, and starts again when a signal interrupts it. Indexes in the
    // same folder share this lock, so their updates wait for each other too.
    while (::flock(fd_, LOCK_EX) != 0)
        if (errno != EINTR) {
            // fd_ stays open here; the destructor closes it.
            reason = std::string("cannot lock its folder for the update: ") + std::strerror(errno);
            return false;
        }
    return true;
}

#endif

}  // namespace vantrel::cli
