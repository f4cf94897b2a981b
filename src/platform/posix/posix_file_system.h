// The file primitives on POSIX systems: each call is one or two system calls, translated.
#pragma once

#include <string>

#include "platform/file_system.h"

namespace vantrel::platform::posix {

// Share modes have no POSIX counterpart and are not enforced, and a file has no hidden, system or
// archive attribute. A file that takes an existing file's place gets its rights (setuid, setgid and
// sticky included) and, where we may give them, its owner and group; nothing but a regular file is
// ever replaced (never a folder, a device or a pipe).
class PosixFileSystem : public FileSystem {
public:
    PathFacts facts(const std::string& path) override;
    std::unique_ptr<OpenFile> open(const std::string& path, FileAccess access, FileShare share, FileCreation creation,
                                   FileError& error) override;
    FileError moveReplacing(const std::string& from, const std::string& to) override;
    FileError replaceKeeping(const std::string& replacement, const std::string& replaced) override;
    FileError setAttributes(const std::string& path, const PathFacts& like) override;
    FileError remove(const std::string& path) override;
    bool linkToNothing(const std::string& path, std::string& target) override;
    // A stop request (stop_requests.h) that comes during a save is held until the save is over.
    void saveStarts() override;
    bool stopAsked() override;
    void saveEnds() override;
    std::vector<std::string> systemFolders() override;
    std::string reasonFor(FileErrorKind kind) override;
    void pause(int milliseconds) override;

    // The tree primitives (posix_tree.cpp). A folder's lock is flock on the folder itself, so that a
    // lock taken through another name of the folder is the same lock; who holds it is written in a
    // note beside (".vantrel-lock" in the folder) for the runs that wait.
    FileError listFolder(const std::string& path, bool followLinks, std::vector<FolderEntry>& entries) override;
    FileError makeFolder(const std::string& path, std::uint32_t mode) override;
    FileError renameFolder(const std::string& from, const std::string& to) override;
    FileError removeTree(const std::string& path, std::string& failedAt) override;
    FileError copyFile(const std::string& from, const std::string& to) override;
    FileError keepTimes(const std::string& like, const std::string& path) override;
    FileError identity(const std::string& path, bool followLinks, FileIdentity& id) override;
    std::unique_ptr<FolderLock> lockFolder(const std::string& folder, const std::string& holder,
                                           const std::function<void(const std::string&)>& waiting,
                                           FileError& error) override;
};

// The name of the note in a locked folder that says who holds its lock.
inline constexpr const char* kLockNoteName = ".vantrel-lock";

// The error for an errno value, with its kind and the system's text.
FileError errorFor(int errnoValue);

}  // namespace vantrel::platform::posix
