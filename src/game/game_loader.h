// The whole game read as the game reads it: its modules in load order, each from its index, every
// included file in its place, blocks by indentation, presets registered as their blocks end; what it
// would stop at or miss comes out as findings.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "game/presets.h"
#include "game/references.h"
#include "game/tree.h"

namespace vantrel::game {

enum class FindingKind { MissingFile, LetterCase, Include, Preset, Require, Unreadable, Index };

struct Finding {
    std::string file;       // relative to the game folder
    std::size_t line = 0;   // 0: the file as a whole
    FindingKind kind = FindingKind::MissingFile;
    std::string subject;    // "FilePath = X.rte/a.png"
    std::string reason;     // "no such file"
    bool sameReference = false;  // a further word on the reference before it (another frame), not counted again
    // For a CopyOf whose reason is known only when everything is loaded.
    std::string presetValue, presetClass;
    std::size_t module = 0, presetsAt = 0;
};

// One file the game read (or the check read alone), with what it found there.
struct FileRecord {
    std::string path;
    std::size_t module = 0;
    std::size_t references = 0, presets = 0, unresolved = 0;
    bool unreadable = false;
    bool alone = false;                       // not reached by the game: read after everything
    std::size_t includedBy = std::string::npos;  // the record of the file whose IncludeFile read it
    std::size_t presetsBefore = 0;            // presets registered when its reading began
    std::vector<Finding> findings;
};

class GameLoader {
public:
    explicit GameLoader(Tree& tree) : tree_(tree), lookup_(tree) {}

    // Reads the game. False (with the reason in a finding of the game folder) when it cannot be listed.
    bool load();
    // Reads a definition the game does not reach, as if after everything, in a module of its folder's name.
    void readAlone(const std::string& path);
    // Fills in the reasons that need everything read; the findings of each file then in line order.
    void finish();

    bool reached(const std::string& path) const { return records_.count(path) != 0; }
    const std::vector<FileRecord>& files() const { return files_; }
    const std::vector<Finding>& gameFindings() const { return gameFindings_; }
    const PresetRegistry& presets() const { return registry_; }
    const std::vector<std::string>& loadOrder() const { return order_; }
    const std::vector<std::string>& disabled() const { return disabled_; }
    FileLookup& lookup() { return lookup_; }

    // Told of every file reference as it is checked (frames: 0 for a file alone, N for N frames).
    std::function<void(const std::string& file, std::size_t line, std::string_view key, std::string_view value,
                       std::size_t frames)>
        onReference;
    const FileRecord* record(const std::string& path) const;

private:
    friend class DefinitionReader;
    // Reads a definition of `module` in its place; includer: the record whose line included it.
    void read(const std::string& path, std::size_t module, std::size_t includer, bool alone);
    std::string laterInModule(const Finding& f, const Preset& q) const;

    Tree& tree_;
    FileLookup lookup_;
    PresetRegistry registry_;
    std::vector<std::string> order_, disabled_;
    std::vector<FileRecord> files_;
    std::unordered_map<std::string, std::size_t> records_;
    std::unordered_map<std::string, std::size_t> aloneModules_;
    std::vector<std::size_t> reading_;  // the records being read, outermost first (an include loop shows here)
    std::vector<Finding> gameFindings_;
};

// Every .ini and .lua below a folder of the tree (or the file itself), in name order; entries that
// are no file or folder, or folders that cannot be listed, with the reason.
struct WalkedFile {
    std::string path;
    std::string problem;  // empty: a file to read
};
std::vector<WalkedFile> walkFiles(Tree& tree, const std::string& root);

std::string findingText(const Finding& f);  // "subject: reason" or the reason alone

}  // namespace vantrel::game
