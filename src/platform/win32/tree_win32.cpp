// The Win32 tree primitives: folders listed, made, renamed and removed without following reparse
// points (links and junctions), files copied with their times and attributes, and a folder's lock file.
#include <algorithm>
#include <vector>

#include "platform/win32/files_win32.h"
#include "platform/win32/scoped_handle.h"

namespace vantrel::platform::win32 {

namespace {

std::string joined(const std::string& folder, const std::string& name) {
    return folder.empty() || folder.back() == '\\' || folder.back() == '/' ? folder + name : folder + "\\" + name;
}

EntryType typeOf(DWORD attributes) {
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return EntryType::Link;
    return attributes & FILE_ATTRIBUTE_DIRECTORY ? EntryType::Folder : EntryType::File;
}

// Nanoseconds since 1601, as FILETIME counts them in 100 ns steps.
std::int64_t nanoseconds(const FILETIME& t) {
    return static_cast<std::int64_t>((std::uint64_t{t.dwHighDateTime} << 32 | t.dwLowDateTime) * 100);
}

FileError callResult(BOOL ok) { return ok ? FileError{} : lastFileError(); }

// The lock file's handle holds the lock; the file goes with it.
class Win32FolderLock : public FolderLock {
public:
    explicit Win32FolderLock(HANDLE h) : h_(h) {}
    ~Win32FolderLock() override { CloseHandle(h_); }

private:
    HANDLE h_;
};

std::string readNote(const std::string& path) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return {};
    char text[512];
    DWORD got = 0;
    if (!ReadFile(h, text, sizeof text, &got, nullptr)) got = 0;
    CloseHandle(h);
    std::string s(text, got);
    s.erase(std::remove_if(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }), s.end());
    return s;
}

}  // namespace

FileError Win32FileSystem::listFolder(const std::string& path, bool followLinks, std::vector<FolderEntry>& entries) {
    entries.clear();
    WIN32_FIND_DATAA d;
    HANDLE h = FindFirstFileA(joined(path, "*").c_str(), &d);
    if (h == INVALID_HANDLE_VALUE) return lastFileError();
    do {
        const std::string name = d.cFileName;
        if (name == "." || name == "..") continue;
        EntryType t = typeOf(d.dwFileAttributes);
        if (t == EntryType::Link && followLinks) {
            const DWORD a = GetFileAttributesA(joined(path, name).c_str());
            t = a == INVALID_FILE_ATTRIBUTES ? EntryType::Other
                : (a & FILE_ATTRIBUTE_DIRECTORY) ? EntryType::Folder
                                                  : EntryType::File;
        }
        entries.push_back({name, t});
    } while (FindNextFileA(h, &d));
    const DWORD e = GetLastError();
    FindClose(h);
    std::sort(entries.begin(), entries.end(), [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    return e == ERROR_NO_MORE_FILES ? FileError{} : lastFileError();
}

// Rights are not Windows's: a folder gets those of the folder it is made in.
FileError Win32FileSystem::makeFolder(const std::string& path, std::uint32_t) {
    return callResult(CreateDirectoryA(path.c_str(), nullptr));
}

FileError Win32FileSystem::renameFolder(const std::string& from, const std::string& to) {
    return callResult(MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH));
}

FileError Win32FileSystem::removeTree(const std::string& path, std::string& failedAt) {
    const DWORD a = GetFileAttributesA(path.c_str());
    if (a == INVALID_FILE_ATTRIBUTES) return failedAt = path, lastFileError();
    if (!(a & FILE_ATTRIBUTE_DIRECTORY)) {
        if (a & FILE_ATTRIBUTE_READONLY) SetFileAttributesA(path.c_str(), a & ~FILE_ATTRIBUTE_READONLY);
        return DeleteFileA(path.c_str()) ? FileError{} : (failedAt = path, lastFileError());
    }
    // A junction or a link to a folder is removed as what it is, never entered.
    if (!(a & FILE_ATTRIBUTE_REPARSE_POINT)) {
        std::vector<FolderEntry> inside;
        if (FileError e = listFolder(path, false, inside)) return failedAt = path, e;
        for (const FolderEntry& in : inside)
            if (FileError e = removeTree(joined(path, in.name), failedAt)) return e;
    }
    return RemoveDirectoryA(path.c_str()) ? FileError{} : (failedAt = path, lastFileError());
}

// CopyFile keeps the times and attributes; a sparse file's holes are copied as zeros.
FileError Win32FileSystem::copyFile(const std::string& from, const std::string& to) {
    return callResult(CopyFileA(from.c_str(), to.c_str(), TRUE));
}

FileError Win32FileSystem::keepTimes(const std::string& like, const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA d;
    if (!GetFileAttributesExA(like.c_str(), GetFileExInfoStandard, &d)) return lastFileError();
    ScopedFile h(CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!h) return lastFileError();
    return callResult(SetFileTime(h.get(), &d.ftCreationTime, &d.ftLastAccessTime, &d.ftLastWriteTime));
}

FileError Win32FileSystem::identity(const std::string& path, bool followLinks, FileIdentity& id) {
    ScopedFile h(CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING,
                             FILE_FLAG_BACKUP_SEMANTICS | (followLinks ? 0 : FILE_FLAG_OPEN_REPARSE_POINT), nullptr));
    if (!h) return lastFileError();
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(h.get(), &info)) return lastFileError();
    id = {};
    id.device = info.dwVolumeSerialNumber;
    id.node = std::uint64_t{info.nFileIndexHigh} << 32 | info.nFileIndexLow;
    id.type = GetFileType(h.get()) == FILE_TYPE_DISK ? typeOf(info.dwFileAttributes) : EntryType::Other;
    id.size = std::uint64_t{info.nFileSizeHigh} << 32 | info.nFileSizeLow;
    id.mode = info.dwFileAttributes & FILE_ATTRIBUTE_READONLY ? 0444 : 0644;
    id.modified = nanoseconds(info.ftLastWriteTime);
    return {};
}

std::unique_ptr<FolderLock> Win32FileSystem::lockFolder(const std::string& folder, const std::string& holder,
                                                        const std::function<void(const std::string&)>& waiting,
                                                        FileError& error) {
    const std::string name = joined(folder, ".vantrel-lock");
    for (bool told = false;;) {
        HANDLE h = CreateFileA(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                               FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            const std::string text = holder + " by process " + std::to_string(GetCurrentProcessId());
            DWORD wrote = 0;
            SetEndOfFile(h);
            WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &wrote, nullptr);
            error = {};
            return std::make_unique<Win32FolderLock>(h);
        }
        const DWORD e = GetLastError();
        if (e != ERROR_SHARING_VIOLATION && e != ERROR_ACCESS_DENIED) return error = lastFileError(), nullptr;
        if (!told && waiting) waiting(readNote(name));
        told = true;
        Sleep(50);
    }
}

}  // namespace vantrel::platform::win32
