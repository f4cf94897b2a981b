// The move's steps over the file primitives: take the locks, look at what is there, build the copy
// beside its target, rename it into place, save the index, remove the source. Each step reports
// what it did or why it stopped as events; nothing is printed here.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "game/move_plan.h"
#include "platform/file_system.h"

namespace vantrel::game {

// Watches a definition's text as the move rewrites it, and says what it found (lines for the user).
class TextWatch {
public:
    virtual ~TextWatch() = default;
    virtual void feed(std::string_view piece) = 0;
    virtual std::vector<std::string> found() = 0;
};

// The module index's rules, as the caller has them.
struct MoveRules {
    std::function<std::vector<std::string>(std::string_view text)> includeValues;
    // Why a text cannot be taken as an index (NUL or control bytes, UTF-16, a byte-order mark); empty: it can.
    std::function<std::string(std::string_view text)> indexProblem;
    std::function<bool(std::string_view index, std::string_view line)> hasLine;
    std::function<bool(std::string& index, std::string_view line)> appendLine;
    std::function<std::unique_ptr<TextWatch>(const std::string& label)> watch;  // null: nothing watched
    std::function<void(std::string& text)> foldCase;  // null where names keep their letter case
};

struct MoveEvent {
    enum class Kind {
        Said,      // a line for standard output: text
        Warned,    // a warning for standard error: text
        Failed,    // what: text (the path first)
        Progress,  // file k of n: text
        Waiting,   // another run holds a lock: text says whose
        Step,      // a step passed: text is its name
    } kind = Kind::Said;
    std::string what, text;
    std::size_t k = 0, n = 0;
};

struct MoveSettings {
    bool removeSource = false, dryRun = false;
    std::size_t helpers = 0;  // threads that build the copy beside the calling one (0 on a disk that is not thread-safe)
    std::function<void(const MoveEvent&)> report;
    // Called once the move knows what it will write and before it writes anything (the copy or the
    // index); false stops it there, exit 1, nothing written.
    std::function<bool(const struct MoveFacts&)> beforeWriting;
};

// What the move found, for a dry run's plan and the check before writing.
struct MoveFacts {
    MoveNames names;
    bool sourceThere = false, targetThere = false;
    TargetVerdict verdict = TargetVerdict::NotOurs;
    std::vector<ModuleEntry> entries;  // of the source (or of the target when the source is gone)
    std::vector<std::string> lines;    // the include lines
    std::string index, newIndex;       // the index's bytes now and with the lines added
    std::uint64_t bytes = 0;
    std::size_t files() const;
};

enum class MoveResult {
    Moved,       // moved now (exit 0; the moved module is checked)
    Done,        // already moved, or the dry run's facts are ready (exit 0)
    Refused,     // nothing written (exit 1)
    Failed,      // something written has been put back, or the move is done but a later step failed (exit 1)
};

class MoveSteps {
public:
    MoveSteps(platform::FileSystem& fs, MoveNames names, const MoveRules& rules, MoveSettings settings);
    MoveResult run();
    const MoveFacts& facts() const { return facts_; }

private:
    bool fail(const std::string& what, const std::string& why);
    void say(const std::string& line);
    void warn(const std::string& line);
    void step(const std::string& name);
    MoveResult runHeld();
    bool stoppedBeforeWriting();
    bool lock();
    void unlock();
    bool look();
    bool readIndex();
    bool listTree(const std::string& root, std::vector<ModuleEntry>& into, std::string& markBytes);
    bool listFolder(const std::string& root, const std::string& rel, std::vector<ModuleEntry>& into,
                    std::string& markBytes);
    bool moduleLines(const std::string& root);
    bool clearLeftovers();
    MoveResult onTarget();
    bool build();
    bool buildFiles(std::vector<MarkedFile>& marks);
    bool buildOne(const ModuleEntry& e, MarkedFile& m, std::vector<std::string>& said);
    bool rewriteFile(const ModuleEntry& e, MarkedFile& m, std::vector<std::string>& said);
    bool writeFile(const std::string& path, std::string_view bytes);
    bool discard();
    MoveResult placeAndIndex();
    bool saveIndex();
    MoveResult removeSource();
    bool sourceUnchanged(const MoveMark& mark);
    bool sameBytes(const std::string& a, const std::string& b);
    bool printOf(const std::string& path, std::uint64_t& print);

    platform::FileSystem& fs_;
    const MoveRules& rules_;
    MoveSettings settings_;
    MoveFacts facts_;
    std::unique_ptr<platform::FolderLock> gameLock_, indexLock_;
    std::string targetMark_;  // the bytes of the mark in the target, when there is one
    std::string targetDiffers_;  // what of a move's copy in the target is not as the move wrote it
    bool madeCategory_ = false;
    std::mutex reporting_;
    bool failed_ = false;  // a failure has been reported
};

// The index with the include lines it lacks, and which of them it lacked.
std::string withLines(const MoveRules& rules, const std::string& index, const std::vector<std::string>& lines,
                      std::vector<bool>* added = nullptr);

}  // namespace vantrel::game
