// The move of a module folder into the main module, planned from what is on disk: the names it
// writes, what it copies and rewrites, its include lines, the mark it leaves in its copy, and
// whether a folder already in the target's place is the work of an earlier move of this module.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/categories.h"

namespace vantrel::game {

// The names a move of `module` works with, every path joined with "/" from the game folder.
struct MoveNames {
    std::string game;            // the game folder, "." for the current one
    std::string module;          // the module's folder name ("Gun.rte")
    std::string source;          // game/Gun.rte
    std::string categoryFolder;  // game/Base.rte/Devices
    std::string target;          // game/Base.rte/Devices/Gun.rte
    std::string temp;            // the copy while it is built, beside the target: short, whatever the module's name
    std::string removal;         // a folder in the game folder the source is moved into before it is removed
    std::string index;           // the index that gets the include lines
    // The rewrite: "Gun.rte/" becomes "Base.rte/Devices/Gun.rte/", but where "Base.rte/Devices/" is before it.
    std::string search, replacement, keep;
};

MoveNames moveNames(const std::string& game, Category category, const std::string& module,
                    const std::optional<std::string>& index);

// `a` and `b` joined by "/" ("." as `a` gives b itself).
std::string joinPath(const std::string& a, const std::string& b);
// A path with "." parts and "x/.." pairs taken out, "." when nothing is left.
std::string normalPath(const std::string& path);
// `path` as seen from the game folder when it lies in it (so that patch -p0 run there finds it), else as it is.
std::string fromGame(const MoveNames& n, const std::string& path);

// The name of the mark a move writes into its copy, and of the one in the folder a removal goes through.
inline constexpr std::string_view kMarkName = ".vantrel-move";

// One file or folder of the module, below its folder ("Gun/Gun.ini"), as the move lists it.
struct ModuleEntry {
    std::string rel;
    bool folder = false;
    std::uint64_t size = 0;
    std::int64_t modified = 0;
    std::uint32_t mode = 0;
    bool rewrite = false;  // a definition or a script: its references to the module are rewritten
};

// True for the files a move rewrites (.ini and .lua, in any letter case).
bool rewrittenFile(std::string_view name);

// What the move wrote of one file, as its mark keeps it.
struct MarkedFile {
    std::string rel;
    bool folder = false;
    std::uint64_t sourceSize = 0;
    std::int64_t sourceModified = 0;
    std::uint64_t sourcePrint = 0;  // the fingerprint of the source's bytes (rewritten files; 0 for others)
    std::uint64_t copySize = 0;
    bool operator==(const MarkedFile&) const = default;
};

// The mark a move leaves in its copy: which module it is a copy of, and what it wrote.
struct MoveMark {
    std::string module;
    bool complete = false;  // false while the copy is being built
    std::vector<MarkedFile> entries;
    bool operator==(const MoveMark&) const = default;
};
std::string writeMark(const MoveMark& mark);
// Empty when the bytes are no mark of a move.
std::optional<MoveMark> readMark(std::string_view bytes);

// A 64-bit fingerprint of bytes that come in pieces (the same however they are cut), eight bytes a
// step: a byte at a time cost as much as the rewrite itself on a big definition.
class Fingerprint {
public:
    void feed(std::string_view bytes) {
        if (held_ > 0) {
            const std::size_t take = std::min<std::size_t>(8 - held_, bytes.size());
            std::memcpy(carry_ + held_, bytes.data(), take);
            held_ += take;
            bytes.remove_prefix(take);
            if (held_ < 8) return;
            mix(carry_);
            held_ = 0;
        }
        for (; bytes.size() >= 8; bytes.remove_prefix(8)) mix(bytes.data());
        std::memcpy(carry_, bytes.data(), bytes.size());
        held_ = bytes.size();
    }
    std::uint64_t value() const {
        char last[8] = {};
        std::memcpy(last, carry_, held_);
        std::uint64_t w = 0;
        std::memcpy(&w, last, 8);
        return step(step(h_, w), length_ + held_);
    }

private:
    static std::uint64_t step(std::uint64_t h, std::uint64_t w) {
        h = (h ^ w) * 0x9e3779b97f4a7c15ULL;
        return h ^ (h >> 29);
    }
    void mix(const char* p) {
        std::uint64_t w = 0;
        std::memcpy(&w, p, 8);
        h_ = step(h_, w);
        length_ += 8;
    }
    std::uint64_t h_ = 0xcbf29ce484222325ULL, length_ = 0;
    char carry_[8] = {};
    std::size_t held_ = 0;
};

// What is in the target's place, and what a move does about it. Listed: the target's files and
// folders (the mark not among them), as ModuleEntry.
enum class TargetVerdict {
    NotOurs,        // no mark of this module, or what is there differs from what the mark says: refused
    Finish,         // the move's complete copy, the index lacks its lines, the source is there: save the index
    AlreadyMoved,   // the copy and the index lines are there (the source may still be removed)
    LinesMissing,   // the copy is there, the source is gone and the index lacks its lines: refused
};
// With a mark of this module over a target that differs from it, `differs` names the first difference.
TargetVerdict judgeTarget(const std::optional<MoveMark>& mark, const std::string& module,
                          const std::vector<ModuleEntry>& target, bool sourceThere, bool indexHasLines,
                          std::string* differs = nullptr);

// The first file of the source that is not what the move copied (changed since, or new), compared by
// the mark and, for files copied as they are, by their bytes (`sameBytes(rel)`); empty when none.
// Files the source no longer has are no difference (a removal cut short took them).
std::string changedSinceMove(const MoveMark& mark, const std::vector<ModuleEntry>& source,
                             const std::vector<std::uint64_t>& sourcePrints,
                             const std::function<bool(const std::string& rel)>& sameBytes);

// The references to the module in a text rewritten: "Gun.rte/" where it starts a path (at the start
// of a line or of the text, after "=", a blank, a quote or one of ,;([{ ), and not after `keep`
// (already moved). "BigGun.rte/" is another module's.
class ReferenceRewrite {
public:
    ReferenceRewrite(std::string search, std::string replacement, std::string keep)
        : search_(std::move(search)), replacement_(std::move(replacement)), keep_(std::move(keep)) {}
    // The text in pieces: what can be given out is appended to `out` (the rest waits for the next piece;
    // no reference holds a line break, so a piece is given out up to its last one).
    void feed(std::string_view piece, std::string& out);
    void finish(std::string& out);
    // A whole text at once, without a copy of it held back.
    void whole(std::string_view text, std::string& out) { rewrite(text, out); }
    std::size_t rewritten() const { return count_; }

private:
    void rewrite(std::string_view text, std::string& out);
    std::string search_, replacement_, keep_;
    std::string carry_, presets_;
    std::size_t count_ = 0;
};
std::string rewriteReferences(std::string_view text, const MoveNames& names);

// One line for each place where a script names the module alone as a quoted string ("Gun.rte"),
// which the rewrite leaves as it is: `label:line: "Gun.rte" names the module alone, not a path in it; left as it is`.
// Given an empty piece last.
class ModuleNameScan {
public:
    ModuleNameScan(const std::string& module, std::string label);
    void feed(std::string_view piece);
    std::vector<std::string> found;

private:
    std::string dq_, sq_, label_, carry_;
    std::size_t line_ = 1;
};

// The include lines the move adds for the module's IncludeFile values (as its Index.ini gives them,
// or its top folder's .ini files when it has none), each rewritten and once; never the module's own index.
std::vector<std::string> includeLines(const std::vector<std::string>& values, const MoveNames& names,
                                      bool hasIndexFile);

}  // namespace vantrel::game
