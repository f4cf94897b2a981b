// Which properties name files, and how the game finds the file a reference names: paths relative to
// the game folder compared with exact letter case, sprite frames, debris pieces, icons, backgrounds,
// and the image and sound files that stand for each other.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "game/tree.h"

namespace vantrel::game {

// "X.rte/...": the first name ends in ".rte" (in any letter case) and more follows it.
bool isModulePath(std::string_view v);
// The last name ends in an extension: a dot, then one to eight letters or digits.
bool hasExtension(std::string_view v);
// Whether `key = value` names a file: FilePath, IncludeFile and ScriptPath whatever their value, any
// other key whose value is a module path with an extension; CopyOf names a preset.
bool namesFile(std::string_view key, std::string_view value);

// Why the game cannot take the value as a path at all ("./", "..", "//", "\", a trailing "/", no
// extension); empty when it is one.
std::string pathProblem(std::string_view value);

// The file of frame k of a sprite: its three-digit number before the extension ("Arm001.png").
std::string frameName(std::string_view value, std::size_t k);

// A FrameCount's or DebrisPieceCount's value; 0 when it is no count the game takes.
std::size_t countValue(std::string_view v);

// The extensions the game tries in place of a file's own: .png and .bmp for each other, .wav, .ogg
// and .flac for each other (empty for any other).
std::vector<std::string> alternatives(std::string_view path);

// The game folder's names as references are looked up in them: each folder listed once.
class FileLookup {
public:
    explicit FileLookup(Tree& tree) : tree_(tree) {}

    enum class Found { Exact, OtherCase, None };
    struct Answer {
        Found found = Found::None;
        std::string onDisk;  // for OtherCase: the path as it is spelt on disk
    };
    // The path looked up name by name (it names a file, not a folder).
    const Answer& find(const std::string& path);
    // The same, or one of its alternatives when it is not there; used: which one was found.
    Answer findWithAlternatives(const std::string& path, std::string* used = nullptr);
    Tree& tree() { return tree_; }

private:
    struct Folder {
        bool listed = false;
        std::unordered_map<std::string, EntryType> names;
        std::unordered_map<std::string, std::string> folded;  // folded name -> a name on disk
    };
    const Folder& folder(const std::string& path);
    Answer lookUp(const std::string& path);

    Tree& tree_;
    std::unordered_map<std::string, Folder> folders_;
    std::unordered_map<std::string, Answer> found_;
};

std::string foldedCase(std::string_view s);

}  // namespace vantrel::game
