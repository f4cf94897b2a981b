// The game folder as the game's rules see it: folders listed with their entries' types, files read
// whole. Implemented over the disk by the command line and in memory by the tests and the move's
// look ahead; every path is relative to the game folder, names joined by "/", "" the folder itself.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace vantrel::game {

enum class EntryType { File, Folder, Other };

struct TreeEntry {
    std::string name;
    EntryType type = EntryType::Other;  // what the name points to, links followed
};

struct ReadResult {
    enum class Status { Ok, Missing, Unreadable, OutOfMemory } status = Status::Missing;
    std::string bytes;
    std::string reason;  // for Unreadable: why, as a message ends ("not a regular file ...")
};

class Tree {
public:
    virtual ~Tree() = default;
    // The entries of a folder in no particular order; false (with the reason) when it cannot be listed.
    virtual bool list(const std::string& folder, std::vector<TreeEntry>& entries, std::string& reason) = 0;
    // What the path names, in exactly this spelling (no listing needed: a folder may be entered unlisted).
    virtual EntryType type(const std::string& path) = 0;
    // The file's bytes.
    virtual ReadResult read(const std::string& path) = 0;
    // What a folder is, whatever the path to it (a link leads to a folder seen before); 0: unknown.
    virtual std::uint64_t identity(const std::string& folder) { return (void)folder, 0; }
};

// A tree held in memory: files with their bytes, their folders made as they are named.
class MemoryTree : public Tree {
public:
    void put(const std::string& path, std::string bytes);
    void erase(const std::string& path);  // a file, or a folder with everything in it
    // A folder that can be entered but not listed, or a file that cannot be read (reason as told).
    void unlistable(const std::string& folder) { unlistable_.insert(folder); }
    void unreadable(const std::string& file, std::string reason) { unreadable_[file] = std::move(reason); }

    bool list(const std::string& folder, std::vector<TreeEntry>& entries, std::string& reason) override;
    EntryType type(const std::string& path) override;
    ReadResult read(const std::string& path) override;

private:
    std::map<std::string, std::string> files_;
    std::set<std::string> folders_{""};
    std::set<std::string> unlistable_;
    std::map<std::string, std::string> unreadable_;
};

// A tree seen through changes not made yet: files put or replaced, folders taken away, all in memory,
// the tree below left as it is.
class OverlayTree : public Tree {
public:
    explicit OverlayTree(Tree& below) : below_(below) {}
    void put(const std::string& path, std::string bytes);
    void remove(const std::string& path);  // a file or a whole folder, as if it were gone

    bool list(const std::string& folder, std::vector<TreeEntry>& entries, std::string& reason) override;
    EntryType type(const std::string& path) override;
    ReadResult read(const std::string& path) override;

private:
    bool removed(const std::string& path) const;
    Tree& below_;
    MemoryTree added_;
    std::set<std::string> addedFolders_;
    std::set<std::string> removed_;
};

// The folder part of a path ("" for a name at the top) and its last name.
std::string parentOf(const std::string& path);
std::string nameOf(const std::string& path);
std::string joined(const std::string& folder, const std::string& name);

}  // namespace vantrel::game
