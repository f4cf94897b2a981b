// The file primitives for tests: an in-memory disk whose files can be held, read-only, devices, links,
// or fail in the ways a real disk fails; it remembers the pauses and moves it was asked for.
#pragma once

#include <cstddef>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace vantrel::platform::headless {

class HeadlessFileSystem : public FileSystem {
public:
    PathFacts facts(const std::string& path) override;
    std::unique_ptr<OpenFile> open(const std::string& path, FileAccess access, FileShare share, FileCreation creation,
                                   FileError& error) override;
    FileError moveReplacing(const std::string& from, const std::string& to) override;
    FileError replaceKeeping(const std::string& replacement, const std::string& replaced) override;
    FileError setAttributes(const std::string& path, const PathFacts& like) override;
    FileError remove(const std::string& path) override;
    bool linkToNothing(const std::string& path, std::string& target) override;
    std::vector<std::string> systemFolders() override { return systemFolderList; }
    std::string reasonFor(FileErrorKind kind) override;
    void pause(int milliseconds) override { pauses.push_back(milliseconds); }
    void saveStarts() override { ++savesInFlight; }
    // True from the stopAfter-th question on (counted from 0), as if the program had been asked to stop then.
    bool stopAsked() override { return stopAfter >= 0 && stopQuestions++ >= stopAfter; }
    void saveEnds() override { --savesInFlight; }

    // Files by exact path, and what makes them different.
    std::map<std::string, std::string> files;
    std::set<std::string> folders;
    std::set<std::string> missingFolders;           // nothing can be made inside these
    std::map<std::string, std::string> unreadable;  // path -> reason: it is there, but cannot be opened to read
    std::map<std::string, std::string> unwritable;  // path -> reason: it is there, but cannot be opened to write
    std::set<std::string> readOnly, hidden, system;
    std::set<std::string> devices;                    // open, but no disk file
    std::map<std::string, std::string> symlinks;      // link -> the file it points to (opened and asked through it)
    std::map<std::string, std::uint32_t> linkCounts;  // files with more than one name
    std::map<std::string, int> held;                  // path -> opens refused as held by another program; -1 always
    std::map<std::string, int> replaceHeld;           // path -> replaces refused the same way
    std::map<std::string, std::string> moveFails;     // target path -> reason a move or replace onto it fails with
    // Asked before each removal ("remove"), move or replace ("rename", of the file moved) and open for writing
    // ("write"); an error it returns is the call's, and nothing is changed. Tests fail a chosen call with it.
    std::function<FileError(const std::string& call, const std::string& path)> failure;
    std::size_t freeSpace = std::numeric_limits<std::size_t>::max();  // bytes the disk still takes
    std::vector<std::string> systemFolderList = {"C:\\windows\\system32", "C:\\windows"};
    int stopAfter = -1;              // stopAsked says yes from this question on; -1: never
    bool keepStates = false;         // keep `states`

    // What happened.
    std::vector<int> pauses;
    std::vector<std::string> moves;    // "from -> to", each move or replace
    std::vector<std::string> created;  // every file made with CreateNew, in order
    std::size_t writes = 0;            // calls of write() on any open file
    int stopQuestions = 0;             // calls of stopAsked()
    int savesInFlight = 0;             // saveStarts() less saveEnds()
    // The files after each change (a write, a cut, a file made, moved or removed), when keepStates:
    // the disk as a program killed at that moment leaves it.
    std::vector<std::map<std::string, std::string>> states;
    // Bytes a file gave back to the disk; an unlimited disk stays unlimited.
    void release(std::size_t n) { freeSpace = freeSpace > std::numeric_limits<std::size_t>::max() - n ? freeSpace : freeSpace + n; }
    void changed() {
        if (keepStates) states.push_back(files);
    }

    // The tree primitives (headless_tree.cpp): folders are `folders`, a path's parts are separated by
    // "/" or "\\", and a link to a folder is a `symlinks` entry whose target is one.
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
    // What the tree primitives keep and how they fail. A folder in `readOnly` takes no new names and
    // gives up none (a removal inside it fails).
    std::map<std::string, std::uint32_t> modes;      // path -> permission bits (0644 / 0755 when absent)
    std::map<std::string, std::int64_t> times;       // path -> modification time
    std::set<std::string> unlistable;                // folders that cannot be listed
    std::map<std::string, std::string> treeFails;    // path -> reason any tree primitive on it fails with
    std::map<std::string, std::string> locks;        // folder -> who holds its lock (waited for: refused)
    std::vector<std::string> lockWaits;              // what each lock that was waited for said of its holder
    std::size_t copies = 0;                          // files copied by copyFile
    // The parent folder of a path with either separator ("" for a bare name).
    static std::string parentOf(const std::string& path);

    static std::string folderPart(const std::string& path);
    std::string resolve(const std::string& path) const;
    bool exists(const std::string& path) const;
};

}  // namespace vantrel::platform::headless
