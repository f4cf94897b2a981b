// The file primitives on Win32.
#include "platform/win32/files_win32.h"

#include "platform/win32/scoped_handle.h"

namespace vantrel::platform::win32 {

namespace {

// Implements the file-system interface on the ANSI Win32 calls. Win32FileSystem::open wraps a new
// handle in a Win32OpenFile, which serves reads, writes and queries until it is closed or
// destroyed; the other methods take paths and share no state. Failures reported as a FileError
// pass through lastFileError and errorOf, which pair a kind with the system's text. They read the
// thread's last error, so no other system call may come between a failing call and that step.
struct KindCode {
    FileErrorKind kind;
    DWORD code;
};
// Read in both directions: errorOf looks up the kind of a code, reasonFor the code of a kind. Each
// kind stands here once; further codes for the same kind are mapped in errorOf.
constexpr KindCode kKindCodes[] = {
    {FileErrorKind::FileNotFound, ERROR_FILE_NOT_FOUND},  {FileErrorKind::PathNotFound, ERROR_PATH_NOT_FOUND},
    {FileErrorKind::InvalidName, ERROR_INVALID_NAME},     {FileErrorKind::BadNetPath, ERROR_BAD_NETPATH},
    {FileErrorKind::InvalidDrive, ERROR_INVALID_DRIVE},   {FileErrorKind::BadPathName, ERROR_BAD_PATHNAME},
    {FileErrorKind::NotAFolder, ERROR_DIRECTORY},         {FileErrorKind::SharingViolation, ERROR_SHARING_VIOLATION},
    {FileErrorKind::LockViolation, ERROR_LOCK_VIOLATION}, {FileErrorKind::AccessDenied, ERROR_ACCESS_DENIED},
    {FileErrorKind::DiskFull, ERROR_DISK_FULL},           {FileErrorKind::NotEnoughMemory, ERROR_NOT_ENOUGH_MEMORY},
    {FileErrorKind::AlreadyExists, ERROR_FILE_EXISTS},
};

FileError errorOf(DWORD code) {
    // ReplaceFile says it could not remove the file to be replaced when another program holds it.
    FileErrorKind kind = code == ERROR_HANDLE_DISK_FULL            ? FileErrorKind::DiskFull
                         : code == ERROR_ALREADY_EXISTS            ? FileErrorKind::AlreadyExists
                         : code == ERROR_UNABLE_TO_REMOVE_REPLACED ? FileErrorKind::SharingViolation
                                                                   : FileErrorKind::Other;
    for (const KindCode& k : kKindCodes)
        if (k.code == code) kind = k.kind;
    // The text is asked for with the original code, so ERROR_HANDLE_DISK_FULL becomes DiskFull but
    // keeps its own wording.
    return {kind, systemReason(code)};
}

// The system call is made as the argument, so its last error is still fresh when lastFileError
// reads it.
FileError callResult(BOOL ok) { return ok ? FileError{} : lastFileError(); }

std::string trimReason(std::string s) {
    while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

// "\\?\C:\x" as "C:\x" and "\\?\UNC\host\share" as "\\host\share", where the short form is short enough
// for the calls that take MAX_PATH at most.
std::string withoutLongPrefix(std::string path) {
    std::string shorter = path;
    // The UNC prefix is tested first because the plain prefix matches it too and would leave
    // "UNC\host\share". Dropping 7 of its 8 characters leaves "\host\share", whose first backslash
    // is then doubled.
    if (path.rfind("\\\\?\\UNC\\", 0) == 0)
        shorter = path.substr(7).replace(0, 1, "\\\\");  // no "\\" + s: GCC 12 misreads that as an overlap
    else if (path.rfind("\\\\?\\", 0) == 0)
        shorter = path.substr(4);
    // MAX_PATH (260) counts the closing null, so 259 characters are shortened while 260 keep the
    // prefix.
    return shorter.size() < MAX_PATH ? shorter : path;
}

// Owns the handle: destruction closes it without a report, close() returns the result. After
// close() the handle is gone, and only another close() still makes sense.
class Win32OpenFile : public OpenFile {
public:
    explicit Win32OpenFile(ScopedFile file) : file_(std::move(file)) {}
    FileType type() override {
        switch (GetFileType(file_.get())) {
            case FILE_TYPE_DISK:
                return FileType::Disk;
            case FILE_TYPE_CHAR:
                return FileType::Character;
            case FILE_TYPE_PIPE:
                return FileType::Pipe;
            default:
                return FileType::Unknown;
        }
    }
    FileError size(std::uint64_t& size) override {
        LARGE_INTEGER s{};
        if (!GetFileSizeEx(file_.get(), &s)) return lastFileError();
        size = static_cast<std::uint64_t>(s.QuadPart);
        return {};
    }
    // One call moves at most MAXDWORD bytes and may deliver fewer than asked, so the caller loops
    // on got. At the end of a disk file it succeeds with got at 0.
    FileError read(char* into, std::size_t want, std::size_t& got) override {
        DWORD n = 0;
        const BOOL ok =
            ReadFile(file_.get(), into, static_cast<DWORD>(std::min<std::size_t>(want, MAXDWORD)), &n, nullptr);
        got = n;
        return callResult(ok);
    }
    FileError write(const char* bytes, std::size_t n, std::size_t& wrote) override {
        DWORD w = 0;
        const BOOL ok =
            WriteFile(file_.get(), bytes, static_cast<DWORD>(std::min<std::size_t>(n, MAXDWORD)), &w, nullptr);
        wrote = w;
        return callResult(ok);
    }
    // Cuts at the handle's current position, which is just after the last byte read or written.
    FileError cutHere() override { return callResult(SetEndOfFile(file_.get())); }
    FileError flush() override { return callResult(FlushFileBuffers(file_.get())); }
    FileError linkCount(std::uint32_t& links) override {
        BY_HANDLE_FILE_INFORMATION info{};
        if (!GetFileInformationByHandle(file_.get(), &info)) return lastFileError();
        links = info.nNumberOfLinks;
        return {};
    }
    FileError finalPath(std::string& path) override {
        std::string name(MAX_PATH, '\0');
        for (;;) {
            const DWORD n = GetFinalPathNameByHandleA(file_.get(), name.data(), static_cast<DWORD>(name.size()),
                                                      FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
            if (n == 0) return lastFileError();
            // On success n leaves out the closing null; when the buffer is too small, n is the
            // size needed with it. A path of 300 characters first gives 301, the buffer grows to
            // 302, and the next call returns 300 and ends the loop.
            if (n < name.size()) {
                name.resize(n);
                break;
            }
            name.assign(n + 1, '\0');
        }
        path = withoutLongPrefix(std::move(name));
        return {};
    }
    FileError close() override {
        if (!file_) return {};
        // Ownership is given up before the call, so the destructor cannot close the handle a
        // second time, even when this close fails.
        return callResult(CloseHandle(file_.release()));
    }

private:
    ScopedFile file_;
};

}  // namespace

std::string systemReason(DWORD error) {
    char* text = nullptr;
    // With ALLOCATE_BUFFER the system stores a pointer to its own buffer in text, hence the cast
    // and the LocalFree below. IGNORE_INSERTS leaves placeholders such as %1 alone, as no
    // arguments are passed for them.
    const DWORD n =
        FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, error, 0, reinterpret_cast<LPSTR>(&text), 0, nullptr);
    std::string s = n && text ? trimReason(std::string(text, n)) : "Error " + std::to_string(error) + ".";
    if (text) LocalFree(text);
    return s;
}

FileError lastFileError() { return errorOf(GetLastError()); }

PathFacts Win32FileSystem::facts(const std::string& path) {
    PathFacts f;
    const DWORD a = GetFileAttributesA(path.c_str());
    // A missing file arrives here like other failures; the caller tells them apart by the kind in
    // error.
    if (a == INVALID_FILE_ATTRIBUTES) {
        f.error = lastFileError();
        return f;
    }
    f.folder = (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
    f.readOnly = (a & FILE_ATTRIBUTE_READONLY) != 0;
    f.hidden = (a & FILE_ATTRIBUTE_HIDDEN) != 0;
    f.system = (a & FILE_ATTRIBUTE_SYSTEM) != 0;
    f.archive = (a & FILE_ATTRIBUTE_ARCHIVE) != 0;
    return f;
}

std::unique_ptr<OpenFile> Win32FileSystem::open(const std::string& path, FileAccess access, FileShare share,
                                                FileCreation creation, FileError& error) {
    // A file opened for writing gets no read right, so read() on it fails.
    const DWORD rights = access == FileAccess::Read ? GENERIC_READ : GENERIC_WRITE;
    // Without a share flag, other attempts to open the file for reading or writing fail until this
    // handle is closed.
    const DWORD sharing = share == FileShare::Read ? FILE_SHARE_READ : 0;
    // CREATE_ALWAYS empties an existing file, while CREATE_NEW fails when the name is taken, which
    // errorOf reports as AlreadyExists.
    const DWORD disposition = creation == FileCreation::OpenExisting   ? OPEN_EXISTING
                              : creation == FileCreation::CreateAlways ? CREATE_ALWAYS
                                                                       : CREATE_NEW;
    const DWORD flags = FILE_ATTRIBUTE_NORMAL | (access == FileAccess::Read ? FILE_FLAG_SEQUENTIAL_SCAN : 0);
    HANDLE h = CreateFileA(path.c_str(), rights, sharing, nullptr, disposition, flags, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        error = lastFileError();
        return nullptr;
    }
    ScopedFile file(h);  // closed again if there is no memory for what holds it
    error = {};
    return std::make_unique<Win32OpenFile>(std::move(file));
}

FileError Win32FileSystem::moveReplacing(const std::string& from, const std::string& to) {
    // Copying is not allowed for, so a move to another volume fails. Write-through makes the call
    // return only once the move has reached the disk.
    return callResult(MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
}

FileError Win32FileSystem::replaceKeeping(const std::string& replacement, const std::string& replaced) {
    // The system call takes the replaced file first, the reverse of this method's order. That file
    // must exist; its attributes and access list carry over, and trouble merging them does not
    // fail the call. No backup is kept.
    return callResult(ReplaceFileA(replaced.c_str(), replacement.c_str(), nullptr,
                                   REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS, nullptr, nullptr));
}

FileError Win32FileSystem::setAttributes(const std::string& path, const PathFacts& like) {
    const DWORD a = (like.hidden ? FILE_ATTRIBUTE_HIDDEN : 0) | (like.system ? FILE_ATTRIBUTE_SYSTEM : 0) |
                    (like.archive ? FILE_ATTRIBUTE_ARCHIVE : 0);
    // The call sets the whole group of flags, so read-only ends up cleared whatever like.readOnly
    // says. NORMAL is valid only alone and stands for no flags.
    return callResult(SetFileAttributesA(path.c_str(), a ? a : FILE_ATTRIBUTE_NORMAL));
}

FileError Win32FileSystem::remove(const std::string& path) { return callResult(DeleteFileA(path.c_str())); }

bool Win32FileSystem::linkToNothing(const std::string& path, std::string& target) {
    target.clear();  // what the link names is not asked for
    const DWORD a = GetFileAttributesA(path.c_str());
    if (a != INVALID_FILE_ATTRIBUTES) {
        // Windows shows the link itself: it points to nothing when what it names cannot be opened.
        if (!(a & FILE_ATTRIBUTE_REPARSE_POINT)) return false;
        // Opening follows the link, unlike the attribute query. Asking for no rights and sharing
        // everything keeps other programs' use of the target from failing it, and BACKUP_SEMANTICS
        // lets a folder be opened.
        HANDLE h = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            CloseHandle(h);
            return false;
        }
        const DWORD e = GetLastError();
        // Other errors, such as access denied, do not show that the target is missing.
        return e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND;
    }
    // Still the error of GetFileAttributesA. A missing parent folder gives ERROR_PATH_NOT_FOUND
    // and stops here, before the trial file.
    if (GetLastError() != ERROR_FILE_NOT_FOUND) return false;
    // Wine shows a link to nothing as no file at all, yet its name is taken: a file of that name
    // (one that goes again when closed) cannot be made.
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    // The name was free, so there is no link; closing the handle deletes the trial file.
    if (h != INVALID_HANDLE_VALUE) {
        CloseHandle(h);
        return false;
    }
    return GetLastError() == ERROR_FILE_EXISTS;
}

std::vector<std::string> Win32FileSystem::systemFolders() {
    std::vector<std::string> folders;
    char folder[MAX_PATH];
    for (UINT (*where)(LPSTR, UINT) : {&GetSystemDirectoryA, &GetWindowsDirectoryA}) {
        const UINT n = where(folder, MAX_PATH);
        // A result of MAX_PATH or more is the size needed, with no path in the buffer, so that
        // folder is left out, as on failure (0).
        if (n > 0 && n < MAX_PATH) folders.emplace_back(folder, n);
    }
    return folders;
}

std::string Win32FileSystem::reasonFor(FileErrorKind kind) {
    for (const KindCode& k : kKindCodes)
        if (k.kind == kind) return systemReason(k.code);
    // Kinds without a table entry, such as Other, get the text for a general failure.
    return systemReason(ERROR_GEN_FAILURE);
}

// The value must not be negative: -1 would turn into INFINITE and never return.
void Win32FileSystem::pause(int milliseconds) { Sleep(static_cast<DWORD>(milliseconds)); }

}  // namespace vantrel::platform::win32
