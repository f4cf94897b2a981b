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
};

// The system's text for an error code, without the trailing line break.
std::string systemReason(DWORD error);

// The error of the last failed call, with its kind and the system's text.
FileError lastFileError();

}  // namespace vantrel::platform::win32
