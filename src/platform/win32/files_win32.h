// The file primitives on Win32: each call is one or two system calls, translated.
#pragma once

#include <windows.h>

#include <string>

#include "platform/file_system.h"

namespace vantrel::platform::win32 {

class Win32FileSystem : public FileSystem {
public:
    PathFacts facts(const std::string& path) override;
    std::unique_ptr<OpenFile> open(const std::string& path, FileAccess access, FileShare share, FileCreation creation,
                                   FileError& error) override;
    FileError moveReplacing(const std::string& from, const std::string& to) override;
    FileError replaceKeeping(const std::string& replacement, const std::string& replaced) override;
    FileError setAttributes(const std::string& path, const PathFacts& like) override;
    FileError remove(const std::string& path) override;
    bool linkToNothing(const std::string& path, std::string& target) override;
    std::vector<std::string> systemFolders() override;
    std::string reasonFor(FileErrorKind kind) override;
    void pause(int milliseconds) override;

    // The tree primitives (tree_win32.cpp). A folder's lock is a lock file in it (".vantrel-lock",
    // deleted when its handle closes, also when the run is killed) that holds who took it.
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

// The system's text for an error code, without the trailing line break.
std::string systemReason(DWORD error);

// The error of the last failed call, with its kind and the system's text.
FileError lastFileError();

}  // namespace vantrel::platform::win32
