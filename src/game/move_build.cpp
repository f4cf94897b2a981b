// The move's copy, built beside its target: its folders, its files copied (rights, times and holes
// kept) or rewritten, and the mark that says whose copy it is and what it holds.
#include <atomic>
#include <cctype>
#include <system_error>
#include <thread>

#include "game/move_steps.h"

namespace vantrel::game {

using platform::FileError;

namespace {

constexpr std::size_t kPart = std::size_t{1} << 20;

std::unique_ptr<platform::OpenFile> openToRead(platform::FileSystem& fs, const std::string& path, FileError& e) {
    return fs.open(path, platform::FileAccess::Read, platform::FileShare::Read, platform::FileCreation::OpenExisting, e);
}

}  // namespace

// The copy's folders first (each writable by us until it is filled), then its files, then the
// mark, then the folders' own times and rights, deepest first: writing into a folder changes its time.
bool MoveSteps::build() {
    const MoveNames& n = facts_.names;
    platform::FileIdentity id;
    if (fs_.identity(n.categoryFolder, true, id)) {
        if (FileError e = fs_.makeFolder(n.categoryFolder, 0)) return fail(n.categoryFolder, "cannot make it: " + e.reason);
        madeCategory_ = true;
    }
    if (FileError e = fs_.makeFolder(n.temp, 0700)) return fail(n.temp, "cannot make it: " + e.reason), discard();
    MoveMark mark;
    mark.module = n.module;
    if (!writeFile(joinPath(n.temp, std::string(kMarkName)), writeMark(mark))) return discard();
    for (const ModuleEntry& e : facts_.entries)
        if (e.folder)
            if (FileError err = fs_.makeFolder(joinPath(n.temp, e.rel), (e.mode ? e.mode : 0755) | 0700))
                return fail(joinPath(n.source, e.rel), "cannot copy it: " + err.reason), discard();
    std::vector<MarkedFile> marks;
    if (!buildFiles(marks)) return discard();
    mark.complete = true;
    mark.entries = std::move(marks);
    // The whole mark beside the first, then in its place: the copy has a mark at every moment.
    const std::string markPath = joinPath(n.temp, std::string(kMarkName)), whole = markPath + ".new";
    if (!writeFile(whole, writeMark(mark))) return discard();
    if (FileError e = fs_.moveReplacing(whole, markPath)) return fail(markPath, "cannot write it: " + e.reason), discard();
    for (auto it = facts_.entries.rbegin(); it != facts_.entries.rend(); ++it)
        if (it->folder) fs_.keepTimes(joinPath(n.source, it->rel), joinPath(n.temp, it->rel));
    fs_.keepTimes(n.source, n.temp);
    step("built");
    return true;
}

// The files on this thread and the helpers, each taking the next; what each file had to say is said
// in the files' order once all are done. A stop request ends the build between two files.
bool MoveSteps::buildFiles(std::vector<MarkedFile>& marks) {
    const std::vector<ModuleEntry>& all = facts_.entries;
    std::vector<std::vector<std::string>> said(all.size());
    marks.assign(all.size(), MarkedFile{});
    std::atomic<std::size_t> next{0}, done{0};
    std::atomic<bool> failed{false};
    const std::thread::id caller = std::this_thread::get_id();
    const std::size_t total = facts_.files();
    auto work = [&] {
        for (std::size_t k = next++; k < all.size() && !failed; k = next++) {
            const ModuleEntry& e = all[k];
            marks[k].rel = e.rel;
            marks[k].folder = e.folder;
            if (e.folder) continue;
            const bool main = std::this_thread::get_id() == caller;
            if (main && settings_.report)
                settings_.report({MoveEvent::Kind::Progress, {}, joinPath(facts_.names.module, e.rel), done + 1, total});
            if (main && fs_.stopAsked()) {
                failed = true;
                return;
            }
            if (!buildOne(e, marks[k], said[k])) failed = true;
            if (main && ++done == 1) step("copying");
            else if (!main) ++done;
        }
    };
    std::vector<std::thread> helpers;
    try {
        for (std::size_t t = 0; t < std::min(settings_.helpers, total / 8); ++t) helpers.emplace_back(work);
    } catch (const std::system_error&) {  // no more threads: this one does what is left
    }
    work();
    for (std::thread& t : helpers) t.join();
    for (const std::vector<std::string>& lines : said)
        for (const std::string& l : lines) warn(l);
    if (failed && fs_.stopAsked()) fail(facts_.names.source, "stopped: the move is undone");
    return !failed;
}

bool MoveSteps::buildOne(const ModuleEntry& e, MarkedFile& m, std::vector<std::string>& said) {
    const MoveNames& n = facts_.names;
    m.sourceSize = e.size;
    m.sourceModified = e.modified;
    if (e.rewrite) return rewriteFile(e, m, said);
    if (FileError err = fs_.copyFile(joinPath(n.source, e.rel), joinPath(n.temp, e.rel)))
        return fail(joinPath(n.source, e.rel), "cannot copy it: " + err.reason);
    m.copySize = e.size;
    return true;
}

namespace {

// One definition's text as it comes, in pieces: fingerprinted, watched, folded where names ignore
// letter case, and rewritten; a NUL byte stops it (the file is then no text to rewrite).
class TextStream {
public:
    TextStream(const MoveNames& n, const MoveRules& rules, const std::string& label, bool script)
        : rules_(rules), rewrite_(n.search, n.replacement, n.keep), alone_(n.module, label), script_(script) {
        if (rules.watch) watch_ = rules.watch(label);
    }
    // False at a NUL byte. `last`: the piece is the end of the text.
    bool feed(std::string_view piece, bool last, std::string& ready) {
        print.feed(piece);
        if (piece.find('\0') != std::string_view::npos) return false;
        if (watch_) watch_->feed(piece);
        if (script_) alone_.feed(piece);
        if (!rules_.foldCase) {
            rewrite_.feed(piece, ready);
        } else {  // a name holds no line break: folded up to the last one, no spelling of it is cut
            folding_.append(piece);
            const std::size_t cut = last ? folding_.size() : folding_.rfind('\n') + 1;
            std::string whole = folding_.substr(0, cut);
            folding_.erase(0, cut);
            rules_.foldCase(whole);
            rewrite_.feed(whole, ready);
        }
        if (last) rewrite_.finish(ready);
        return true;
    }
    void said(std::vector<std::string>& lines) {
        if (watch_) for (std::string& l : watch_->found()) lines.push_back(std::move(l));
        if (!script_) return;
        alone_.feed({});
        for (std::string& l : alone_.found) lines.push_back(std::move(l));
    }
    Fingerprint print;

private:
    const MoveRules& rules_;
    ReferenceRewrite rewrite_;
    ModuleNameScan alone_;
    std::unique_ptr<TextWatch> watch_;
    std::string folding_;
    bool script_;
};

bool isScript(const std::string& rel) {
    std::string ext = rel.size() > 4 ? rel.substr(rel.size() - 4) : std::string();
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".lua";
}

}  // namespace

// A definition or script read in parts and written rewritten as it comes; one with NUL bytes is no
// text to rewrite and is copied as it is.
bool MoveSteps::rewriteFile(const ModuleEntry& e, MarkedFile& m, std::vector<std::string>& said) {
    const MoveNames& n = facts_.names;
    const std::string from = joinPath(n.source, e.rel), to = joinPath(n.temp, e.rel);
    FileError err;
    std::unique_ptr<platform::OpenFile> in = openToRead(fs_, from, err);
    if (!in) return fail(from, "cannot read it: " + err.reason);
    std::unique_ptr<platform::OpenFile> out =
        fs_.open(to, platform::FileAccess::Write, platform::FileShare::None, platform::FileCreation::CreateNew, err);
    if (!out) return fail(to, "cannot write it: " + err.reason);
    TextStream text(n, rules_, from, isScript(e.rel));
    std::string part(kPart, '\0'), ready;
    std::uint64_t written = 0;
    bool nul = false;
    for (std::size_t got = 1; got != 0 && !nul;) {
        if ((err = in->read(part.data(), part.size(), got))) return fail(from, "cannot read it: " + err.reason);
        nul = !text.feed(std::string_view(part.data(), got), got == 0, ready);
        for (std::string_view p = ready; !p.empty() && !nul;) {
            std::size_t wrote = 0;
            if ((err = out->write(p.data(), p.size(), wrote)) || wrote == 0)
                return fail(from, "cannot copy it: " + (err ? err.reason : fs_.reasonFor(platform::FileErrorKind::DiskFull)));
            p.remove_prefix(wrote);
            written += wrote;
        }
        ready.clear();
    }
    if ((err = out->close())) return fail(to, "cannot write it: " + err.reason);
    out.reset();
    if (nul) {
        std::string at;
        fs_.removeTree(to, at);
        if ((err = fs_.copyFile(from, to))) return fail(from, "cannot copy it: " + err.reason);
        if (!printOf(from, m.sourcePrint)) return false;
        m.copySize = e.size;
        said.push_back(from + ": holds NUL bytes, not a definition; copied as it is");
        return true;
    }
    text.said(said);
    fs_.keepTimes(from, to);
    m.sourcePrint = text.print.value();
    m.copySize = written;
    return true;
}

// The copy removed, and the category folder when the move made it: a move that fails leaves nothing.
bool MoveSteps::discard() {
    const MoveNames& n = facts_.names;
    std::string at;
    fs_.removeTree(n.temp, at);
    if (madeCategory_) {
        std::vector<platform::FolderEntry> left;
        if (!fs_.listFolder(n.categoryFolder, false, left) && left.empty()) fs_.removeTree(n.categoryFolder, at);
    }
    return false;
}

bool MoveSteps::sameBytes(const std::string& a, const std::string& b) {
    FileError e;
    std::unique_ptr<platform::OpenFile> x = openToRead(fs_, a, e), y = x ? openToRead(fs_, b, e) : nullptr;
    if (!x || !y) return false;
    std::string p(kPart, '\0'), q(kPart, '\0');
    for (;;) {
        std::size_t got = 0, other = 0;
        if (x->read(p.data(), p.size(), got) || got == 0) return !y->read(q.data(), 1, other) && other == 0 && got == 0;
        for (std::size_t have = 0; have < got; have += other)
            if (y->read(q.data() + have, got - have, other) || other == 0) return false;
        if (p.compare(0, got, q, 0, got) != 0) return false;
    }
}

bool MoveSteps::printOf(const std::string& path, std::uint64_t& value) {
    FileError e;
    std::unique_ptr<platform::OpenFile> in = openToRead(fs_, path, e);
    if (!in) return fail(path, "cannot read it: " + e.reason);
    Fingerprint print;
    std::string part(kPart, '\0');
    for (std::size_t got = 1; got != 0;) {
        if ((e = in->read(part.data(), part.size(), got))) return fail(path, "cannot read it: " + e.reason);
        print.feed(std::string_view(part.data(), got));
    }
    value = print.value();
    return true;
}

}  // namespace vantrel::game
