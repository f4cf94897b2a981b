// The move command: plan, build beside the target, rename into place, save the index last.
#include "cli/move.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <filesystem>
#include <limits>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "cli/file_checks.h"
#include "cli/index_rule.h"
#include "cli/module_index.h"
#include "cli/move_copy.h"
#include "cli/move_rewrite.h"
#include "cli/progress.h"
#include "cli/definition_scan.h"
#include "cli/unified_diff.h"
#include "files/file_policy.h"

namespace vantrel::cli {

namespace fs = std::filesystem;

std::string moveTemporaryName(const std::string& module) { return "." + module + ".vantrel-move"; }

namespace {

// The name a module is renamed to before it is removed, so that a removal cut short leaves no half module.
std::string removalName(const std::string& module) { return "." + module + ".vantrel-removed"; }

struct Entry {
    fs::path rel;  // below the module folder
    bool folder = false, rewrite = false;
    std::uintmax_t size = 0;
};

bool rewritten(const fs::path& p) {
    std::string ext = p.extension().string();
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".ini" || ext == ".lua";
}

class Move {
    static constexpr std::size_t kHelpers = 3;  // threads building the copy beside this one

public:
    Move(const std::string& program, const MoveOptions& o, MoveHost& h)
        : program_(program), o_(o), h_(h), progress_(h.err, h.progress) {
        // Normal forms, so that messages and diffs name "Base.rte/..." rather than "./Base.rte/...".
        const fs::path game = o.game.empty() ? fs::path(".") : fs::path(o.game).lexically_normal();
        game_ = game;
        const std::string category = o.category == Category::Devices ? "Devices" : "Actors";
        categoryFolder_ = game / "Base.rte" / category;
        // Where names ignore letter case, the module typed in other letters is the folder on disk,
        // and its copy takes the folder's spelling.
        name_ = h.namesIgnoreCase ? spellingOnDisk(o.module, {game, categoryFolder_}) : o.module;
        module_ = game / name_;
        target_ = categoryFolder_ / name_;
        temp_ = categoryFolder_ / moveTemporaryName(name_);
        removal_ = game / removalName(name_);
        index_ = (o.index ? fs::path(*o.index) : game / "Base.rte" / (category + ".ini")).lexically_normal();
        for (fs::path* p : {&module_, &categoryFolder_, &target_, &temp_, &removal_}) *p = p->lexically_normal();
        search_ = name_ + "/";
        keep_ = "Base.rte/" + category + "/";
        replacement_ = keep_ + search_;
    }

    // The name of the first folder of `in` that holds one equal to `name` but for letter case (the
    // game folder first, then the category folder, where a removed module's copy is); name itself
    // when none does or one is spelt exactly so.
    static std::string spellingOnDisk(const std::string& name, std::initializer_list<fs::path> in) try {
        for (const fs::path& folder : in) {
            std::error_code ec;
            std::string other;
            for (fs::directory_iterator d(folder, ec), end; !ec && d != end; d.increment(ec)) {
                const std::string n = d->path().filename().string();
                if (n == name) return name;
                if (other.empty() && sameIgnoringCase(n, name)) other = n;
            }
            if (!other.empty()) return other;
        }
        return name;
    } catch (const std::exception&) {  // a name this system cannot spell in 8-bit text: as typed
        return name;
    }
    static bool sameIgnoringCase(const std::string& a, const std::string& b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                   return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
               });
    }

    int run() {
        std::error_code ec;
        fs::remove_all(removal_, ec);  // what a removal cut short left
        const bool haveModule = fs::is_directory(module_), haveTarget = fs::exists(fs::symlink_status(target_));
        if (!haveModule && !haveTarget) return fail(module_.string(), "no such module folder");
        if (!list(haveModule ? module_ : target_)) return 1;
        IndexLock lock;
        std::string reason;
        if (!o_.dryRun && fs::exists(index_) && !lock.acquire(index_.string(), reason))
            return fail(index_.string(), reason);
        if (!readIndex()) return 1;
        step("index-read");
        if (haveTarget) return finishMoved(haveModule);
        if (o_.dryRun) return dryRun();
        fs::remove_all(temp_, ec);  // an interrupted move's copy: built again from the start
        if (!build()) return 1;
        return placeAndIndex();
    }

private:
    int fail(const std::string& what, const std::string& why) {
        progress_.clear();
        std::fprintf(h_.err, "%s: %s: %s\n", program_.c_str(), escaped(what).c_str(), why.c_str());
        return 1;
    }
    void say(const std::string& line) {
        progress_.clear();
        std::fprintf(h_.out, "%s\n", line.c_str());
    }
    void step(const std::string& name) {
        if (h_.atStep) h_.atStep(name);
    }

    // Every file and folder of the module, its include lines, and names that would not be safe.
    bool list(const fs::path& from) {
        std::error_code ec;
        for (fs::recursive_directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
            Entry e;
            e.rel = it->path().lexically_relative(from);  // without a look at each folder on the way
            if (holdsControlCharacters(e.rel.string()))
                return fail(it->path().string(), "a name with a control character: refused") == 0;
            const fs::file_status st = it->symlink_status(ec);
            e.folder = fs::is_directory(st);
            if (!e.folder && !fs::is_regular_file(st))
                return fail(it->path().string(), "not a regular file or folder: refused") == 0;
            if (!e.folder) e.size = it->file_size(ec), bytes_ += e.size;
            e.rewrite = !e.folder && rewritten(e.rel);
            entries_.push_back(std::move(e));
        }
        if (ec) return fail(from.string(), "cannot list it: " + ec.message()) == 0;
        std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) { return a.rel < b.rel; });
        ModuleIndex mi = moduleIncludeLines(from, name_, search_, replacement_, keep_, h_.namesIgnoreCase);
        if (!mi.error.empty()) return fail(mi.errorPath, mi.error) == 0;
        lines_ = std::move(mi.lines);
        step("listed");
        return true;
    }

    bool readIndex() {
        try {
            return readIndexWhole();
        } catch (const std::bad_alloc&) {
            return fail(index_.string(), "not enough memory for the index") == 0;
        }
    }
    bool readIndexWhole() {
        const std::string path = index_.string();
        platform::FileReadResult r = files::readWholeFile(*h_.fs, path, std::numeric_limits<std::uint64_t>::max());
        if (r.status != platform::FileReadResult::Status::Ok)
            return fail(path,
                        "cannot read the index: " + (r.reason.empty() ? std::string("no such file") : r.reason)) == 0;
        DefinitionScan scan({}, {});
        scan.feed(r.bytes.view());
        const std::string why = notADefinition(scan.nuls, scan.controls);
        if (!why.empty()) return fail(path, why) == 0;
        if (!o_.dryRun && h_.fs->facts(path).readOnly)
            return fail(path, "cannot save the index: " + h_.fs->reasonFor(platform::FileErrorKind::AccessDenied)) == 0;
        index_bytes_ = std::string(r.bytes.view());
        return true;
    }

    // The copy of the module beside its target, every definition and script rewritten: its folders
    // first, then its files, on this thread and a few helpers; the other files the kernel copies (as cp
    // does: no bytes pass through the program).
    bool build() {
        std::error_code ec;
        madeCategory_ = !fs::exists(categoryFolder_, ec) && fs::create_directories(categoryFolder_, ec);
        if (ec || !fs::create_directory(temp_, ec)) {
            fail(temp_.string(), "cannot make it: " + ec.message());
            return discard();
        }
        rewrites_.clear();
        copies_.clear();
        for (const Entry& e : entries_) {
            if (e.folder && !(fs::create_directory(temp_ / e.rel, ec) && !ec)) {
                fail((module_ / e.rel).string(), "cannot copy it: " + ec.message());
                return discard();
            }
            if (!e.folder) (e.rewrite ? rewrites_ : copies_).push_back(&e);
        }
        // The largest definitions are taken first, so that none of them starts last.
        rewriteOrder_.resize(rewrites_.size());
        for (std::size_t k = 0; k < rewriteOrder_.size(); ++k) rewriteOrder_[k] = k;
        std::stable_sort(rewriteOrder_.begin(), rewriteOrder_.end(),
                         [&](std::size_t a, std::size_t b) { return rewrites_[a]->size > rewrites_[b]->size; });
        outcomes_.assign(rewrites_.size(), RewriteOutcome{});
        rule_ = {search_, replacement_, keep_, h_.namesIgnoreCase};
        nextRewrite_ = 0, nextCopy_ = 0, done_ = 0, copyFailed_ = false, saidCopying_ = false;
        std::vector<std::thread> helpers;
        try {
            for (std::size_t t = 0; t < std::min<std::size_t>(kHelpers, (copies_.size() + rewrites_.size()) / 8); ++t)
                helpers.emplace_back([this] { buildFiles(); });
        } catch (const std::system_error&) {  // no more threads: this one does what is left
        }
        const bool ok = buildFiles();
        for (std::thread& t : helpers) t.join();
        // What the files had to say, in their order, once they are all done.
        rewrittenFiles_ = 0;
        for (const RewriteOutcome& o : outcomes_) {
            for (const std::string& line : o.said) say(line);
            rewrittenFiles_ += o.ok;
        }
        if (!ok || copyFailed_) {
            if (!copyError_.empty()) fail(copyError_, copyReason_);
            return discard();
        }
        // Folders last: writing into a folder changes its time. Where a folder's time cannot be set (the
        // Windows runtime sets only files'), the folder keeps the time of its copy.
        for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
            if (it->folder) fs::last_write_time(temp_ / it->rel, fs::last_write_time(module_ / it->rel, ec), ec);
        fs::last_write_time(temp_, fs::last_write_time(module_, ec), ec);
        progress_.clear();
        step("built");
        return true;
    }

    // Takes the build's files as they come, the definitions and scripts to rewrite first, then the files
    // to copy, until all are taken or one fails (the first failure is kept for its message); false when one
    // has failed.
    bool buildFiles() {
        const bool main = std::this_thread::get_id() == mainThread_;
        for (std::size_t k = nextRewrite_++; k < rewrites_.size() && !copyFailed_; k = nextRewrite_++) {
            const std::size_t i = rewriteOrder_[k];
            if (main) showProgress(*rewrites_[i]);
            RewriteOutcome& o = outcomes_[i];
            o = rewriteModuleFile(*h_.fs, module_ / rewrites_[i]->rel, temp_ / rewrites_[i]->rel, rule_);
            if (!o.ok) return failedFile(o.what, o.why);
            ++done_;
            if (main) copying();
        }
        return copyFiles();
    }

    bool failedFile(const std::string& what, const std::string& why) {
        const std::lock_guard<std::mutex> hold(copyLock_);
        if (!copyFailed_.exchange(true)) copyError_ = what, copyReason_ = why;
        return false;
    }

    // Once, on this thread, after its first file of the build.
    void copying() {
        if (!saidCopying_) saidCopying_ = true, step("copying");
    }

    // The copy removed, and the category folder when the move made it: a move that fails leaves nothing.
    bool discard() {
        std::error_code ec;
        fs::remove_all(temp_, ec);
        if (madeCategory_) fs::remove(categoryFolder_, ec);  // only when it is empty
        return false;
    }

    void showProgress(const Entry& e) {
        progress_.show(done_ + 1, files(), escaped((fs::path(name_) / e.rel).string()));
    }

    // Takes the files to copy as they come, file bytes and times kept, as buildFiles does.
    bool copyFiles() {
        const bool main = std::this_thread::get_id() == mainThread_;
        for (std::size_t k = nextCopy_++; k < copies_.size() && !copyFailed_; k = nextCopy_++) {
            const Entry& e = *copies_[k];
            if (main) showProgress(e);
            const fs::path from = module_ / e.rel, to = temp_ / e.rel;
            std::error_code ec;
            copyFileKeepingTime(from, to, ec);
            if (ec) return failedFile(from.string(), "cannot copy it: " + ec.message());
            ++done_;
            if (main) copying();
        }
        return !copyFailed_;
    }

    // The copy renamed into place, the index saved, the original removed if asked: each undone if
    // a later one fails, the removal aside (it comes last).
    int placeAndIndex() {
        std::error_code ec;
        fs::rename(temp_, target_, ec);
        if (ec) {
            fail(target_.string(), "cannot put the copy in place: " + ec.message());
            discard();
            return 1;
        }
        step("renamed");
        if (!saveIndex()) {
            fs::rename(target_, temp_, ec);
            discard();
            return 1;
        }
        say("moved " + name_ + " to " + target_.generic_string() + ": " + std::to_string(files()) + " files, " +
            std::to_string(bytes_) + " bytes, " + std::to_string(rewrittenFiles_) + " rewritten");
        return finish();
    }

    // The index with every include line it lacks, saved by the save policy; the lines reported.
    bool saveIndex() {
        std::string index = index_bytes_;
        std::vector<bool> added;
        for (const std::string& l : lines_) added.push_back(appendLine(index, l));
        if (index != index_bytes_) {
            const platform::FileWriteResult saved = files::saveFile(*h_.fs, index_.string(), index);
            if (!saved.ok) {
                fail(index_.string(),
                     "cannot save the index: " + (saved.reason.empty() ? std::string("given up") : saved.reason));
                return false;
            }
        }
        step("index-saved");
        for (std::size_t k = 0; k < lines_.size(); ++k) say(lines_[k] + (added[k] ? " (added)" : " (already present)"));
        return true;
    }

    int finish() {
        if (o_.removeSource && fs::exists(module_)) {
            std::error_code ec;
            fs::rename(module_, removal_, ec);
            if (ec) return fail(module_.string(), "moved, but the original cannot be removed: " + ec.message());
            step("source-renamed");
            fs::remove_all(removal_, ec);
            say("removed " + name_);
        }
        check();
        return 0;
    }

    // The target is there: a move done (or cut short after the rename) when it holds what the
    // module holds; anything else in its place is not the move's to touch.
    int finishMoved(bool haveModule) {
        if (haveModule && !sameTree())
            return fail(target_.string(), "the target folder holds something else already: refused");
        std::string index = index_bytes_;
        bool missing = false;
        for (const std::string& l : lines_) missing = missing || !hasLine(index, l);
        if (!missing) {
            say(name_ + ": already moved");
            if (o_.removeSource && haveModule && !o_.dryRun) return finish();
            check();
            return 0;
        }
        if (!haveModule)  // moved and removed, and the index changed since: not the move's to mend
            return fail(module_.string(), "no such module folder (moved to " + target_.generic_string() +
                                              ", but the index lacks its include lines)");
        if (o_.dryRun) {
            for (const std::string& l : lines_) appendLine(index, l);
            std::fputs(unifiedDiff(index_bytes_, index, index_.generic_string(), index_.generic_string()).c_str(),
                       h_.out);
            return 0;
        }
        say(name_ + ": finishing the move that was cut short");
        if (!saveIndex()) return 1;
        return finish();
    }

    void check() {
        progress_.clear();
        if (h_.checkMoved) h_.checkMoved(game_.string(), target_.generic_string(), h_.out);
    }

    bool sameTree() {
        std::error_code ec;
        std::size_t there = 0;
        for (fs::recursive_directory_iterator it(target_, ec), end; !ec && it != end; it.increment(ec)) ++there;
        if (ec || there != entries_.size()) return false;
        for (const Entry& e : entries_) {
            const fs::path t = target_ / e.rel;
            if (e.folder ? !fs::is_directory(t) : !fs::is_regular_file(t)) return false;
            if (!e.folder && !e.rewrite && fs::file_size(t, ec) != e.size) return false;
        }
        return true;
    }

    std::size_t files() const {
        return static_cast<std::size_t>(
            std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.folder; }));
    }

    int dryRun();

    const std::string& program_;
    const MoveOptions& o_;
    MoveHost& h_;
    Progress progress_;
    fs::path game_, module_, categoryFolder_, target_, temp_, removal_, index_;
    std::string name_;  // the module's folder name
    std::string search_, keep_, replacement_, index_bytes_;
    std::vector<Entry> entries_;
    std::vector<std::string> lines_;
    std::uintmax_t bytes_ = 0;
    std::size_t rewrittenFiles_ = 0;
    // The build's files to rewrite and to copy, shared with its helpers.
    std::vector<const Entry*> rewrites_, copies_;
    std::vector<std::size_t> rewriteOrder_;  // indices into rewrites_, the largest first
    std::vector<RewriteOutcome> outcomes_;   // one for each of rewrites_
    RewriteRule rule_;
    std::atomic<std::size_t> nextRewrite_{0}, nextCopy_{0}, done_{0};
    std::atomic<bool> copyFailed_{false};
    std::mutex copyLock_;
    std::string copyError_, copyReason_;
    bool saidCopying_ = false;
    bool madeCategory_ = false;  // the category folder was not there before the build
    const std::thread::id mainThread_ = std::this_thread::get_id();
};

// The plan: what would be copied, then diffs that `patch` applies to the copy and to the index.
int Move::dryRun() {
    std::fprintf(h_.out, "# copy %s to %s (%zu files, %ju bytes), then apply these diffs there with patch -p0\n",
                 name_.c_str(), target_.generic_string().c_str(), files(), static_cast<std::uintmax_t>(bytes_));
    for (const Entry& e : entries_) {
        if (!e.rewrite) continue;
        const platform::FileReadResult r =
            files::readWholeFile(*h_.fs, (module_ / e.rel).string(), std::numeric_limits<std::uint64_t>::max());
        if (r.status != platform::FileReadResult::Status::Ok) return fail((module_ / e.rel).string(), "cannot read it");
        const std::string after = replaceKeepingTail(r.bytes.view(), search_, replacement_, keep_);
        const std::string label = (target_ / e.rel).generic_string();
        std::fputs(unifiedDiff(r.bytes.view(), after, label, label).c_str(), h_.out);
    }
    std::string index = index_bytes_;
    for (const std::string& l : lines_) appendLine(index, l);
    std::fputs(unifiedDiff(index_bytes_, index, index_.generic_string(), index_.generic_string()).c_str(), h_.out);
    return 0;
}

}  // namespace

int runMove(const std::string& program, const MoveOptions& options, MoveHost& host) {
    try {
        return Move(program, options, host).run();
    } catch (const std::bad_alloc&) {
        std::fprintf(host.err, "%s: %s: not enough memory\n", program.c_str(), escaped(options.module).c_str());
        return 1;
    } catch (const fs::filesystem_error& e) {
        std::fprintf(host.err, "%s: %s\n", program.c_str(), escaped(e.what()).c_str());
        return 1;
    }
}

}  // namespace vantrel::cli
