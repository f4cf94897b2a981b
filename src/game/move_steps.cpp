// The move's steps: the locks, what is there, the verdict on a target, the rename, the index, the removal.
#include "game/move_steps.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <mutex>
#include <new>

#include "files/file_policy.h"

namespace vantrel::game {

using platform::EntryType;
using platform::FileError;

std::size_t MoveFacts::files() const {
    return static_cast<std::size_t>(std::count_if(entries.begin(), entries.end(), [](const ModuleEntry& e) { return !e.folder; }));
}

std::string withLines(const MoveRules& rules, const std::string& index, const std::vector<std::string>& lines,
                      std::vector<bool>* added) {
    std::string out = index;
    for (const std::string& l : lines) {
        const bool a = rules.appendLine(out, l);
        if (added) added->push_back(a);
    }
    return out;
}

MoveSteps::MoveSteps(platform::FileSystem& fs, MoveNames names, const MoveRules& rules, MoveSettings settings)
    : fs_(fs), rules_(rules), settings_(std::move(settings)) {
    facts_.names = std::move(names);
}

bool MoveSteps::fail(const std::string& what, const std::string& why) {
    const std::lock_guard<std::mutex> hold(reporting_);  // the build's helpers fail on threads of their own
    if (failed_) return false;  // the first failure is the one the move stops for
    failed_ = true;
    if (settings_.report) settings_.report({MoveEvent::Kind::Failed, what, why});
    return false;
}

void MoveSteps::say(const std::string& line) {
    if (settings_.report) settings_.report({MoveEvent::Kind::Said, {}, line});
}

void MoveSteps::warn(const std::string& line) {
    if (settings_.report) settings_.report({MoveEvent::Kind::Warned, {}, line});
}

void MoveSteps::step(const std::string& name) {
    if (settings_.report) settings_.report({MoveEvent::Kind::Step, {}, name});
}

// A stop request is held from before the locks are taken until they are given back: one that comes
// while the move only reads ends it before anything is written, one that comes while it writes puts
// everything back; either way no lock's note is left behind.
MoveResult MoveSteps::run() {
    fs_.saveStarts();
    const MoveResult r = runHeld();
    unlock();  // before a stop request held till now ends the program
    fs_.saveEnds();
    return r;
}

bool MoveSteps::stoppedBeforeWriting() {
    if (!fs_.stopAsked()) return false;
    fail(facts_.names.module, "stopped before anything was written");
    return true;
}

MoveResult MoveSteps::runHeld() {
    if (!lock() || !look()) return MoveResult::Refused;
    if (facts_.targetThere) return onTarget();
    if (settings_.dryRun) return MoveResult::Done;
    if (stoppedBeforeWriting()) return MoveResult::Refused;
    if (settings_.beforeWriting && !settings_.beforeWriting(facts_)) return MoveResult::Refused;
    if (stoppedBeforeWriting()) return MoveResult::Refused;
    MoveResult r = build() ? placeAndIndex() : MoveResult::Failed;
    if (r == MoveResult::Moved && settings_.removeSource) r = removeSource();
    return r;
}

void MoveSteps::unlock() {
    indexLock_.reset();
    gameLock_.reset();
}

// The game folder holds the module, its copy and the removal's folder: its lock is taken by every run
// that moves a module of this game, whatever index it names. The index's folder is locked too, as
// convert locks it.
bool MoveSteps::lock() {
    if (settings_.dryRun) return true;  // a dry run writes nothing, not even the lock's note
    const MoveNames& n = facts_.names;
    const std::string holder = "the move of " + n.module;
    auto waiting = [&](const std::string& who) {
        if (settings_.report)
            settings_.report({MoveEvent::Kind::Waiting, {}, who.empty() ? std::string("another run") : who});
    };
    FileError e;
    gameLock_ = fs_.lockFolder(n.game, holder, waiting, e);
    if (!gameLock_ && (e.kind == platform::FileErrorKind::FileNotFound || e.kind == platform::FileErrorKind::NotAFolder))
        return fail(n.game, "no such game folder");
    if (!gameLock_) return fail(n.game, "cannot lock it for the move: " + e.reason);
    std::string indexFolder = n.index.substr(0, n.index.find_last_of('/') == std::string::npos ? 0 : n.index.find_last_of('/'));
    if (indexFolder.empty()) indexFolder = n.index.front() == '/' ? "/" : ".";
    platform::FileIdentity a, b;
    if (fs_.identity(n.game, true, a) || fs_.identity(indexFolder, true, b)) return true;  // no folder: the index read says so
    if (a.sameFile(b)) return true;
    indexLock_ = fs_.lockFolder(indexFolder, holder, waiting, e);
    if (!indexLock_) return fail(n.index, "cannot lock its folder for the update: " + e.reason);
    return true;
}

// What is there, looked at under the locks: the source, the target, the index.
bool MoveSteps::look() {
    const MoveNames& n = facts_.names;
    platform::FileIdentity source, target;
    const FileError se = fs_.identity(n.source, false, source), te = fs_.identity(n.target, false, target);
    facts_.sourceThere = !se;
    facts_.targetThere = !te;
    if (facts_.sourceThere && source.type == EntryType::Link)
        return fail(n.source, "a symbolic link, not the module's folder: refused (move the folder it points to)");
    if (facts_.sourceThere && source.type != EntryType::Folder) return fail(n.source, "not a folder: refused");
    if (facts_.targetThere && target.type != EntryType::Folder)
        return fail(n.target, std::string(target.type == EntryType::Link ? "a symbolic link" : "not a folder") +
                                  " in the target's place: refused");
    if (!facts_.sourceThere && !facts_.targetThere) return fail(n.source, "no such module folder");
    const std::string& root = facts_.sourceThere ? n.source : n.target;
    std::string mark;
    std::vector<ModuleEntry> there;
    if (!listTree(root, facts_.entries, mark)) return false;
    if (!facts_.sourceThere) there = facts_.entries, targetMark_ = mark;
    if (facts_.sourceThere && facts_.targetThere && !listTree(n.target, there, targetMark_)) return false;
    for (const ModuleEntry& e : facts_.entries) facts_.bytes += e.size;
    if (!moduleLines(root)) return false;
    step("listed");
    if (!readIndex()) return false;
    facts_.newIndex = withLines(rules_, facts_.index, facts_.lines);
    if (facts_.targetThere)
        facts_.verdict = judgeTarget(readMark(targetMark_), n.module, there, facts_.sourceThere,
                                     facts_.newIndex == facts_.index, &targetDiffers_);
    step("index-read");
    return settings_.dryRun || clearLeftovers();
}

bool MoveSteps::listTree(const std::string& root, std::vector<ModuleEntry>& into, std::string& markBytes) {
    into.clear();
    markBytes.clear();
    if (!listFolder(root, "", into, markBytes)) return false;
    std::sort(into.begin(), into.end(), [](const ModuleEntry& a, const ModuleEntry& b) { return a.rel < b.rel; });
    return true;
}

bool holdsControl(const std::string& s) {
    return std::any_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

// One folder of the tree and those inside it; the mark at the top is read, not listed. A folder that
// cannot be listed and a file that cannot be looked at are named themselves.
bool MoveSteps::listFolder(const std::string& root, const std::string& rel, std::vector<ModuleEntry>& into,
                           std::string& markBytes) {
    const std::string folder = rel.empty() ? root : joinPath(root, rel);
    std::vector<platform::FolderEntry> names;
    if (FileError e = fs_.listFolder(folder, false, names)) return fail(folder, "cannot list it: " + e.reason);
    for (const platform::FolderEntry& f : names) {
        ModuleEntry e;
        e.rel = rel.empty() ? f.name : rel + "/" + f.name;
        const std::string path = joinPath(root, e.rel);
        if (holdsControl(f.name)) return fail(path, "a name with a control character: refused");
        if (rel.empty() && f.name == kMarkName && f.type == EntryType::File) {
            platform::FileReadResult r = files::readWholeFile(fs_, path, 1 << 24);
            if (r.status == platform::FileReadResult::Status::Ok) markBytes = std::string(r.bytes.view());
            continue;
        }
        if (f.type == EntryType::Link) return fail(path, "a symbolic link: refused");
        if (f.type != EntryType::File && f.type != EntryType::Folder)
            return fail(path, "not a regular file or folder: refused");
        platform::FileIdentity id;
        if (FileError err = fs_.identity(path, false, id)) return fail(path, "cannot look at it: " + err.reason);
        e.folder = f.type == EntryType::Folder;
        e.size = e.folder ? 0 : id.size;
        e.modified = id.modified;
        e.mode = id.mode;
        e.rewrite = !e.folder && rewrittenFile(f.name);
        into.push_back(e);
        if (e.folder && !listFolder(root, e.rel, into, markBytes)) return false;
    }
    return true;
}

// The module's include lines: the values of its Index.ini (exactly that name, as the game reads it),
// else its top folder's .ini files by name.
bool MoveSteps::moduleLines(const std::string& root) {
    const MoveNames& n = facts_.names;
    std::vector<std::string> values;
    const bool hasIndex = std::any_of(facts_.entries.begin(), facts_.entries.end(),
                                      [](const ModuleEntry& e) { return e.rel == "Index.ini" && !e.folder; });
    if (hasIndex) {
        const std::string path = joinPath(root, "Index.ini");
        platform::FileReadResult r = files::readWholeFile(fs_, path, std::numeric_limits<std::uint64_t>::max());
        if (r.status != platform::FileReadResult::Status::Ok)
            return fail(path, "cannot read it" + (r.reason.empty() ? std::string() : ": " + r.reason));
        const std::string why = rules_.indexProblem(r.bytes.view());
        if (!why.empty()) return fail(path, why + ": refused, nothing written");
        values = rules_.includeValues(r.bytes.view());
    } else {
        // The top folder's definitions by name; an index in other letter case is none the game reads.
        for (const ModuleEntry& e : facts_.entries) {
            if (e.folder || e.rel.find('/') != std::string::npos || e.rel.size() < 5) continue;
            std::string lower = e.rel;
            for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (lower.substr(lower.size() - 4) == ".ini" && lower != "index.ini") values.push_back(n.module + "/" + e.rel);
        }
    }
    for (std::string& v : values) {
        if (holdsControl(v)) return fail(joinPath(root, "Index.ini"), "an include line with a control character: refused");
        if (rules_.foldCase) rules_.foldCase(v);
    }
    facts_.lines = includeLines(values, n, hasIndex);
    return true;
}

bool MoveSteps::readIndex() {
    const std::string& path = facts_.names.index;
    platform::FileIdentity id;
    if (FileError e = fs_.identity(path, true, id)) return fail(path, "cannot read the index: " + e.reason);
    if (id.type == EntryType::Folder) return fail(path, "cannot read the index: a folder, not a file");
    if (id.type != EntryType::File) return fail(path, "cannot read the index: not a regular file (a device or a pipe)");
    // An index too large for the memory there is is named as such; nothing has been written yet.
    try {
        platform::FileReadResult r = files::readWholeFile(fs_, path, std::numeric_limits<std::uint64_t>::max());
        if (r.status != platform::FileReadResult::Status::Ok)
            return fail(path, "cannot read the index: " + (r.reason.empty() ? std::string("not a file") : r.reason));
        const std::string why = rules_.indexProblem(r.bytes.view());
        if (!why.empty()) return fail(path, why);
        if (!settings_.dryRun && fs_.facts(path).readOnly)
            return fail(path, "cannot save the index: " + fs_.reasonFor(platform::FileErrorKind::AccessDenied));
        facts_.index = std::string(r.bytes.view());
    } catch (const std::bad_alloc&) {
        return fail(path, "cannot read the index: not enough memory for its " + std::to_string(id.size) + " bytes");
    }
    return true;
}

// What an earlier run left in the move's own names, told by its marks: a copy never renamed into
// place, a removal cut short, or such a folder cut short before its mark was whole (nothing but the
// mark's beginning in it). Anything else there is not the move's to remove.
bool MoveSteps::clearLeftovers() {
    const MoveNames& n = facts_.names;
    for (const std::string* left : {&n.temp, &n.removal}) {
        platform::FileIdentity id;
        if (fs_.identity(*left, false, id)) continue;
        std::vector<platform::FolderEntry> inside;
        const bool listed = id.type == EntryType::Folder && !fs_.listFolder(*left, false, inside);
        const bool onlyMark = listed && std::all_of(inside.begin(), inside.end(), [](const platform::FolderEntry& e) {
                                  return e.name.rfind(kMarkName, 0) == 0 && e.type == EntryType::File;
                              });
        platform::FileReadResult r = files::readWholeFile(fs_, joinPath(*left, std::string(kMarkName)), 1 << 24);
        const std::optional<MoveMark> m =
            r.status == platform::FileReadResult::Status::Ok ? readMark(r.bytes.view()) : std::nullopt;
        if (!onlyMark && (!listed || !m || m->module != n.module))
            return fail(*left, "holds something else, not a move's copy: refused");
        std::string at;
        if (FileError e = fs_.removeTree(*left, at)) return fail(at, "cannot remove what a move cut short left: " + e.reason);
    }
    return true;
}

// The target is there: the work of an earlier move of this module, or not the move's to touch.
MoveResult MoveSteps::onTarget() {
    const MoveNames& n = facts_.names;
    switch (facts_.verdict) {
        case TargetVerdict::NotOurs:
            fail(n.target, "the target folder holds something else already: refused" +
                               (targetDiffers_.empty() ? std::string()
                                                       : " (a move's copy of " + n.module + ", but " + targetDiffers_ +
                                                             " is not as the move wrote it)"));
            return MoveResult::Refused;
        case TargetVerdict::LinesMissing:
            fail(n.source, "no such module folder (moved to " + n.target + ", but the index lacks its include lines)");
            return MoveResult::Refused;
        case TargetVerdict::AlreadyMoved:
            say(n.module + ": already moved");
            if (settings_.dryRun || !settings_.removeSource || !facts_.sourceThere) return MoveResult::Done;
            return removeSource() == MoveResult::Moved ? MoveResult::Done : MoveResult::Failed;
        case TargetVerdict::Finish:
            break;
    }
    if (settings_.dryRun) return MoveResult::Done;
    if (settings_.beforeWriting && !settings_.beforeWriting(facts_)) return MoveResult::Refused;
    if (stoppedBeforeWriting()) return MoveResult::Refused;
    say(n.module + ": finishing the move that was cut short");
    const bool saved = saveIndex();
    const bool removed = saved && (!settings_.removeSource || removeSource() == MoveResult::Moved);
    return removed ? MoveResult::Done : MoveResult::Failed;
}

// The copy renamed into place, the index saved: the rename undone if the save fails.
MoveResult MoveSteps::placeAndIndex() {
    const MoveNames& n = facts_.names;
    if (FileError e = fs_.renameFolder(n.temp, n.target)) {
        fail(n.target, "cannot put the copy in place: " + e.reason);
        discard();
        return MoveResult::Failed;
    }
    step("renamed");
    if (!saveIndex()) {
        fs_.renameFolder(n.target, n.temp);
        discard();
        return MoveResult::Failed;
    }
    std::size_t rewritten = 0;
    for (const ModuleEntry& e : facts_.entries) rewritten += e.rewrite;
    say("moved " + n.module + " to " + fromGame(n, n.target) + ": " + std::to_string(facts_.files()) + " files, " +
        std::to_string(facts_.bytes) + " bytes, " + std::to_string(rewritten) + " rewritten");
    return MoveResult::Moved;
}

bool MoveSteps::saveIndex() {
    const MoveNames& n = facts_.names;
    std::vector<bool> added;
    const std::string index = withLines(rules_, facts_.index, facts_.lines, &added);
    if (index != facts_.index) {
        const platform::FileWriteResult saved = files::saveFile(fs_, n.index, index);
        if (!saved.ok)
            return fail(n.index, "cannot save the index: " + (saved.reason.empty() ? std::string("given up") : saved.reason));
    }
    step("index-saved");
    for (std::size_t k = 0; k < facts_.lines.size(); ++k)
        say(facts_.lines[k] + (added[k] ? " (added)" : " (already present)"));
    return true;
}

// The source goes only when it is still what was copied. It is moved into a folder of the move's own
// (with a mark saying whose) and removed there, so that a removal cut short leaves no half module under
// its name; a removal that fails half way puts what is left back under the module's name.
MoveResult MoveSteps::removeSource() {
    const MoveNames& n = facts_.names;
    const std::optional<MoveMark> mark = readMark(targetMark_);
    if (facts_.targetThere && (!mark || !sourceUnchanged(*mark))) return MoveResult::Failed;
    MoveMark removal;
    removal.module = n.module;
    removal.complete = true;
    const std::string inside = joinPath(n.removal, n.module);
    if (FileError e = fs_.makeFolder(n.removal, 0700)) {
        fail(n.source, "moved, but the original cannot be removed: " + n.removal + ": " + e.reason);
        return MoveResult::Failed;
    }
    std::string at;
    if (!writeFile(joinPath(n.removal, std::string(kMarkName)), writeMark(removal))) {
        fs_.removeTree(n.removal, at);
        return MoveResult::Failed;
    }
    if (FileError e = fs_.renameFolder(n.source, inside)) {
        fs_.removeTree(n.removal, at);
        fail(n.source, "moved, but the original cannot be removed: " + e.reason);
        return MoveResult::Failed;
    }
    step("source-renamed");
    // The module first, the mark last: a removal cut short leaves a folder its mark still names.
    // (A folder left with the mark alone is cleared by the next run.)
    if (FileError e = fs_.removeTree(inside, at)) {
        const bool back = !fs_.renameFolder(inside, n.source);
        if (back) fs_.removeTree(n.removal, at);
        fail(at, "cannot remove it: " + e.reason + "; moved, but the original is not removed" +
                     (back ? " (what is left of it is in " + n.source + ")" : " (what is left of it is in " + inside + ")"));
        return MoveResult::Failed;
    }
    fs_.removeTree(n.removal, at);
    say("removed " + n.module);
    return MoveResult::Moved;
}

// After a move, the source may have been edited: a definition's bytes are compared with the
// fingerprint the mark keeps, a file copied as it is with its copy's bytes.
bool MoveSteps::sourceUnchanged(const MoveMark& mark) {
    const MoveNames& n = facts_.names;
    std::vector<ModuleEntry> source;
    std::string ignored;
    if (!listTree(n.source, source, ignored)) return false;
    std::vector<std::uint64_t> prints(source.size(), 0);
    for (std::size_t k = 0; k < source.size(); ++k)
        if (source[k].rewrite && !printOf(joinPath(n.source, source[k].rel), prints[k])) return false;
    const std::string changed = changedSinceMove(mark, source, prints, [&](const std::string& rel) {
        return sameBytes(joinPath(n.source, rel), joinPath(n.target, rel));
    });
    if (changed.empty()) return true;
    return fail(joinPath(n.source, changed), "differs from its moved copy in " + n.target +
                                                 " (changed since the move): the original is not removed");
}

bool MoveSteps::writeFile(const std::string& path, std::string_view bytes) {
    FileError e;
    std::unique_ptr<platform::OpenFile> f =
        fs_.open(path, platform::FileAccess::Write, platform::FileShare::None, platform::FileCreation::CreateNew, e);
    if (!f) return fail(path, "cannot write it: " + e.reason);
    while (!bytes.empty()) {
        std::size_t wrote = 0;
        if ((e = f->write(bytes.data(), bytes.size(), wrote))) return fail(path, "cannot write it: " + e.reason);
        if (wrote == 0) return fail(path, "cannot write it: " + fs_.reasonFor(platform::FileErrorKind::DiskFull));
        bytes.remove_prefix(wrote);
    }
    if ((e = f->close())) return fail(path, "cannot write it: " + e.reason);
    return true;
}

}  // namespace vantrel::game
