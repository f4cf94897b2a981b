// The move command: the move's steps run with the module index's rules, their events printed, and
// the dry run's plan as diffs.
#include "cli/move.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <new>
#include <thread>

#include "cli/definition_scan.h"
#include "cli/file_checks.h"
#include "cli/index_rule.h"
#include "cli/module_index.h"
#include "cli/move_check.h"
#include "cli/progress.h"
#include "cli/unified_diff.h"
#include "game/comments.h"
#include "game/move_steps.h"

namespace vantrel::cli {

namespace {

bool sameIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Where names ignore letter case, the module typed in other letters is the folder on disk (in the game
// folder, else in the category folder where a removed module's copy is), and its copy takes that spelling.
std::string spellingOnDisk(platform::FileSystem& fs, const std::string& name, std::initializer_list<std::string> in) {
    for (const std::string& folder : in) {
        std::vector<platform::FolderEntry> names;
        if (fs.listFolder(folder, false, names)) continue;
        std::string other;
        for (const platform::FolderEntry& e : names) {
            if (e.name == name) return name;
            if (other.empty() && sameIgnoringCase(e.name, name)) other = e.name;
        }
        if (!other.empty()) return other;
    }
    return name;
}

// Why a text is no index the move may read or add to: the module index is read as the game reads
// it, and a line taken from it into another index must not carry bytes the game would stop at.
std::string indexProblem(std::string_view text) {
    if (text.size() >= 2 && ((text[0] == '\xff' && text[1] == '\xfe') || (text[0] == '\xfe' && text[1] == '\xff')))
        return "UTF-16 text, not a definition the game reads";
    if (text.substr(0, 3) == "\xef\xbb\xbf") return "begins with a UTF-8 byte-order mark, which the game takes for a part of its first line";
    DefinitionScan scan({}, {});
    scan.feed(text);
    if (scan.nuls || scan.controls) {
        const std::string why = notADefinition(scan.nuls, scan.controls);
        if (!why.empty()) return why;
        return "holds control bytes";
    }
    return {};
}

// The places of a text that name the module's folder in other letter case. In a definition only its
// content counts, as the game reads it: a line commented out, or a /* */ block, names nothing.
class LetterCaseWatch : public game::TextWatch {
public:
    LetterCaseWatch(const std::string& search, const std::string& label, bool rewritten)
        : scan_(search, label, rewritten), definition_(endsWithIni(label)) {}
    void feed(std::string_view piece) override {
        if (!definition_) return scan_.feed(piece);
        if (piece.empty()) {  // the end: a last line without a break
            if (!partial_.empty()) contentOf(partial_);
            partial_.clear();
            flushContent();
            return;
        }
        std::size_t at = 0;
        if (!partial_.empty() && partial_.back() == '\r') {  // the LF of its CR LF may begin this piece
            if (piece[0] == '\n') partial_ += '\n', at = 1;
            contentOf(partial_);
            partial_.clear();
        }
        if (!partial_.empty()) {  // the line begun in an earlier piece ends at this piece's first break
            const std::size_t brk = piece.find_first_of("\r\n", at);
            if (brk == std::string_view::npos) return partial_.append(piece.substr(at)), void();
            partial_.append(piece.substr(at, brk + 1 - at));
            at = brk + 1;
            if (partial_.back() == '\r') {
                if (at == piece.size()) return;  // an LF may follow in the next piece
                if (piece[at] == '\n') partial_ += '\n', ++at;
            }
            contentOf(partial_);
            partial_.clear();
        }
        const std::size_t used = wholeLines(piece.substr(at));
        partial_.assign(piece.substr(at + used));
    }
    std::vector<std::string> found() override {
        feed({});
        return std::move(scan_.found);
    }

private:
    static bool endsWithIni(const std::string& label) {
        if (label.size() < 4) return false;
        std::string ext = label.substr(label.size() - 4);
        for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return ext == ".ini";
    }
    // Each line of text that surely ended, to the scan; how many bytes they take (a last line without
    // its break, or ended by a CR that may be half of a CR LF, waits for the next piece).
    std::size_t wholeLines(std::string_view text) {
        std::size_t at = 0, used = 0;
        std::string_view line;
        while (at < text.size()) {
            const std::size_t start = at;
            game::nextLine(text, at, line);
            if (at == start + line.size() || (at == text.size() && text.back() == '\r')) break;
            contentOf(line);
            used = at;
        }
        return used;
    }
    // The content goes to the scan in blocks, a line to a line: a feed of its own for every line cost the
    // scan its whole setup each time.
    void contentOf(std::string_view line) {
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
        content_.append(comments_.line(line).text).push_back('\n');
        if (content_.size() >= kBlock) flushContent();
    }
    void flushContent() {
        scan_.feed(content_);
        content_.clear();
    }
    static constexpr std::size_t kBlock = std::size_t{64} << 10;
    std::string content_;

    LetterCaseScan scan_;
    game::CommentReader comments_;
    bool definition_;
    std::string partial_;  // the start of a line whose end is in a later piece
};

class MoveCommand {
public:
    MoveCommand(const std::string& program, const MoveOptions& o, MoveHost& h)
        : program_(program), o_(o), h_(h), progress_(h.err, h.progress) {}

    int run() {
        game::MoveNames n = game::moveNames(o_.game, o_.category, o_.module, o_.index);
        if (h_.namesIgnoreCase) {
            const std::string spelt = spellingOnDisk(*h_.fs, o_.module, {n.game, n.categoryFolder});
            if (spelt != o_.module) n = game::moveNames(o_.game, o_.category, spelt, o_.index);
        }
        rules_.includeValues = includeValues;
        rules_.indexProblem = indexProblem;
        rules_.hasLine = hasLine;
        rules_.appendLine = appendLine;
        const bool fold = h_.namesIgnoreCase;
        rules_.watch = [search = n.search, fold](const std::string& label) {
            return std::make_unique<LetterCaseWatch>(search, label, fold);
        };
        if (fold) rules_.foldCase = [search = n.search](std::string& text) { foldLetterCase(text, search); };
        game::MoveSettings s;
        s.removeSource = o_.removeSource;
        s.dryRun = o_.dryRun;
        s.helpers = h_.helpers;
        s.report = [this](const game::MoveEvent& e) { render(e); };
        // The game as the move would leave it is read first: a move it could not load is refused.
        s.beforeWriting = [this, outer = h_.beforeWriting](const game::MoveFacts& f) {
            return lookAhead(f) && (!outer || outer(f));
        };
        game::MoveSteps steps(*h_.fs, n, rules_, std::move(s));
        const game::MoveResult r = steps.run();
        progress_.clear();
        if (r == game::MoveResult::Refused || r == game::MoveResult::Failed) return 1;
        if (o_.dryRun && !steps.facts().targetThere) lookAhead(steps.facts());
        if (o_.dryRun) return steps.facts().targetThere ? indexDiff(steps.facts()) : dryRun(steps.facts());
        check(n);
        return 0;
    }

private:
    void render(const game::MoveEvent& e) {
        using K = game::MoveEvent::Kind;
        switch (e.kind) {
            case K::Failed:
                progress_.clear();
                std::fprintf(h_.err, "%s: %s: %s\n", program_.c_str(), escaped(e.what).c_str(), escaped(e.text).c_str());
                break;
            case K::Said:
                progress_.clear();
                std::fprintf(h_.out, "%s\n", escaped(e.text).c_str());
                break;
            case K::Warned:
                progress_.clear();
                std::fprintf(h_.err, "%s: warning: %s\n", program_.c_str(), escaped(e.text).c_str());
                break;
            case K::Waiting:
                progress_.clear();
                std::fprintf(h_.err, "%s: waiting for %s\n", program_.c_str(), escaped(e.text).c_str());
                std::fflush(h_.err);
                break;
            case K::Progress:
                progress_.show(e.k, e.n, escaped(e.text));
                break;
            case K::Step:
                if (h_.atStep) h_.atStep(e.text);
                break;
        }
    }

    // The moved module's check: what it finds does not undo the move. The output so far is out first,
    // so that a check that runs out of memory loses none of it.
    void check(const game::MoveNames& n) {
        std::fflush(h_.out);
        if (!h_.checkMoved) return;
        try {
            h_.checkMoved(n.game, n.target, h_.out);
        } catch (const std::bad_alloc&) {
            std::fprintf(h_.err, "%s: %s: moved, but not enough memory to check it\n", program_.c_str(),
                         escaped(n.target).c_str());
        }
    }

    // What resolves today and would not after the move, told; false when that refuses the move (a dry
    // run tells it as comments of its patch, --force moves all the same).
    bool lookAhead(const game::MoveFacts& f) {
        std::vector<game::LostReference> lost;
        try {
            lost = lostByMove(*h_.fs, f.names.game, [&] {
                return plannedMove(f, o_.removeSource, [&](const std::string& from, std::string& b) {
                    std::string before;
                    if (!readAll(from, before)) return false;
                    if (rules_.foldCase) rules_.foldCase(before);
                    b = game::rewriteReferences(before, f.names);
                    return true;
                });
            });
        } catch (const std::bad_alloc&) {
            std::fprintf(h_.err, "%s: %s: not enough memory to read the game as the move would leave it\n",
                         program_.c_str(), escaped(o_.module).c_str());
            return o_.force;
        }
        const std::string text = lostReferencesText(lost, f.names.module, o_.force || o_.dryRun);
        if (text.empty()) return true;
        progress_.clear();
        // Line by line, each escaped (a dry run's as comments of its patch).
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t end = text.find('\n', at);
            std::fprintf(h_.out, "%s%s\n", o_.dryRun ? "# " : "", escaped(text.substr(at, end - at)).c_str());
            at = end + 1;
        }
        return o_.force || o_.dryRun;
    }

    // A whole file through the file primitives (a device's name is a file's name where the system says so).
    bool readAll(const std::string& path, std::string& bytes) {
        platform::FileError e;
        auto f = h_.fs->open(path, platform::FileAccess::Read, platform::FileShare::Read,
                             platform::FileCreation::OpenExisting, e);
        if (!f) return false;
        bytes.clear();
        std::uint64_t size = 0;
        if (!f->size(size)) bytes.reserve(static_cast<std::size_t>(size));  // no growing copies of a big file
        std::string part(std::size_t{1} << 20, '\0');
        for (std::size_t got = 1; got != 0;) {
            if (f->read(part.data(), part.size(), got)) return false;
            bytes.append(part.data(), got);
        }
        return true;
    }

    void put(std::string_view bytes) { std::fwrite(bytes.data(), 1, bytes.size(), h_.out); }

    int indexDiff(const game::MoveFacts& f) {
        const std::string label = game::fromGame(f.names, f.names.index);
        unifiedDiff(f.index, f.newIndex, label, label, [&](std::string_view p) { put(p); });
        return 0;
    }

    int dryRun(const game::MoveFacts& f);

    const std::string& program_;
    const MoveOptions& o_;
    MoveHost& h_;
    Progress progress_;
    game::MoveRules rules_;
};

// The plan: what would be copied, then diffs that `patch -p0` applies in the game folder, to the copy
// and to the index; names from the game folder, so that patch takes them wherever the game folder is.
int MoveCommand::dryRun(const game::MoveFacts& f) {
    const game::MoveNames& n = f.names;
    std::fprintf(h_.out, "# copy %s to %s (%zu files, %ju bytes), then apply these diffs in %s with patch -p0\n",
                 escaped(n.module).c_str(), escaped(game::fromGame(n, n.target)).c_str(), f.files(),
                 static_cast<std::uintmax_t>(f.bytes), escaped(n.game).c_str());
    std::string before;
    for (const game::ModuleEntry& e : f.entries) {
        if (!e.rewrite) continue;
        const std::string path = game::joinPath(n.source, e.rel);
        if (!readAll(path, before)) {
            std::fprintf(h_.err, "%s: %s: cannot read it\n", program_.c_str(), escaped(path).c_str());
            return 1;
        }
        if (before.find('\0') != std::string::npos) {
            std::fprintf(h_.out, "# %s: holds NUL bytes, not a definition; copied as it is\n", escaped(path).c_str());
            continue;
        }
        std::string after;
        if (rules_.foldCase) {
            std::string folded = before;
            rules_.foldCase(folded);
            after = game::rewriteReferences(folded, n);
        } else {
            after = game::rewriteReferences(before, n);
        }
        const std::string label = game::fromGame(n, game::joinPath(n.target, e.rel));
        unifiedDiff(before, after, label, label, [&](std::string_view p) { put(p); });
    }
    return indexDiff(f);
}

}  // namespace

int runMove(const std::string& program, const MoveOptions& options, MoveHost& host) {
    try {
        return MoveCommand(program, options, host).run();
    } catch (const std::bad_alloc&) {
        std::fprintf(host.err, "%s: %s: not enough memory\n", program.c_str(), escaped(options.module).c_str());
        return 1;
    }
}

}  // namespace vantrel::cli
