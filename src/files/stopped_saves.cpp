// The marks of a save in progress and the putting right of what a stopped one left.
#include "files/stopped_saves.h"

#include <functional>
#include <memory>
#include <vector>

#include "files/file_steps.h"
#include "files/save_lock.h"

namespace vantrel::files {

namespace {

std::function<void(const std::string&)>& noticeSink() {
    static std::function<void(const std::string&)> sink;
    return sink;
}

void tell(const std::string& text) {
    if (noticeSink()) noticeSink()(text);
}

}  // namespace

void setNotices(std::function<void(const std::string&)> tell) { noticeSink() = std::move(tell); }

std::string restoredMessage(const std::string& path) {
    return "\"" + path + "\" was restored from the copy a stopped save left.";
}

std::string changedSinceMessage(const std::string& path, const std::string& keptIn) {
    return "\"" + path + "\" was changed after a save of it was stopped, so it is left as it is.\r\n" +
           "The bytes it had before that save are in \"" + keptIn + "\".";
}

std::string readOnlyKeptMessage(const std::string& path, const std::string& keptIn) {
    return "\"" + path + "\" was left half written by a stopped save and is read-only, so it is left as it is.\r\n" +
           "The bytes it had before that save are in \"" + keptIn + "\".";
}

}  // namespace vantrel::files

namespace vantrel::files::marks {

using platform::FileError;

namespace {

// Each mark is lines: what it is, the file it belongs to, and the backup's size and new file or the
// note's new file. The first line is one no definition or other file starts with by chance. A backup
// of the first kind (a save of an earlier version) names no new file.
constexpr std::string_view kBackupLine = "vantrel: the old bytes of a file being rewritten in place\n";
constexpr std::string_view kFirstBackupLine = "vantrel: the old bytes of a file being saved\n";
constexpr std::string_view kNoteLine = "vantrel: a save in progress\n";
constexpr std::size_t kLongestHeader = 4096;
constexpr std::size_t kComparePiece = std::size_t{1} << 20;

struct Leftover {
    enum class Kind { Other, Backup, Note } kind = Kind::Other;
    std::uint64_t headerSize = 0, oldSize = 0, fileSize = 0;
    std::string newFile;  // the new file beside the target that a note or a backup names
    bool complete() const { return kind == Kind::Backup && fileSize == headerSize + oldSize; }
};

std::string folderOf(const std::string& path) { return path.substr(0, path.size() - steps::fileNameOf(path).size()); }

// The next line of `text` from `at` without its LF; false when no LF ends it.
bool nextLine(std::string_view text, std::size_t& at, std::string_view& line) {
    const std::size_t lf = text.find('\n', at);
    if (lf == std::string_view::npos) return false;
    line = text.substr(at, lf - at);
    at = lf + 1;
    return true;
}

bool isNameBeside(const std::string& target, const std::string& name) {
    for (const std::string& beside : namesBeside(target, steps::kNamesBeside))
        if (beside == name) return true;
    return false;
}

// A name beside target that a mark gives, or empty when it gives none of ours.
std::string newFileNamed(const std::string& target, std::string_view line) {
    if (line.rfind("new ", 0) != 0) return {};
    std::string name = folderOf(target) + std::string(line.substr(4));
    return isNameBeside(target, name) ? name : std::string();
}

bool parseSize(std::string_view line, std::uint64_t& size) {
    if (line.rfind("bytes ", 0) != 0) return false;
    const std::string digits(line.substr(6));
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 19)
        return false;
    size = std::stoull(digits);
    return true;
}

// The first bytes of a file, up to the longest header; false when it cannot be read.
bool headOf(platform::FileSystem& fs, const std::string& path, std::string& head, std::uint64_t& size) {
    FileError e;
    auto in = fs.open(path, platform::FileAccess::Read, platform::FileShare::Read, platform::FileCreation::OpenExisting, e);
    if (!in || in->type() != platform::FileType::Disk || in->size(size)) return false;
    head.assign(kLongestHeader, '\0');
    std::size_t got = 0;
    if (in->read(head.data(), head.size(), got)) return false;
    head.resize(got);
    return true;
}

// Whether a file starts as one of the marks does, whatever file it names.
bool isMark(platform::FileSystem& fs, const std::string& path) {
    std::string head;
    std::uint64_t size = 0;
    if (!headOf(fs, path, head, size)) return false;
    for (std::string_view first : {kBackupLine, kFirstBackupLine, kNoteLine})
        if (head.rfind(first, 0) == 0) return true;
    return false;
}

// What the file `candidate` beside target is: ours only when its first line says so and its second
// names target's file.
Leftover readLeftover(platform::FileSystem& fs, const std::string& candidate, const std::string& target) {
    Leftover l;
    std::string head;
    if (!headOf(fs, candidate, head, l.fileSize)) return l;
    std::size_t at = 0;
    std::string_view what, of, third, fourth;
    if (!nextLine(head, at, what) || !nextLine(head, at, of) || !nextLine(head, at, third)) return l;
    if (of != "of " + std::string(steps::fileNameOf(target))) return l;
    const std::string first = std::string(what) + '\n';
    if (first == kFirstBackupLine && parseSize(third, l.oldSize)) {
        l.kind = Leftover::Kind::Backup;
        l.headerSize = at;
    } else if (first == kBackupLine && parseSize(third, l.oldSize) && nextLine(head, at, fourth)) {
        l.kind = Leftover::Kind::Backup;
        l.headerSize = at;
        l.newFile = newFileNamed(target, fourth);
    } else if (first == kNoteLine) {
        l.kind = Leftover::Kind::Note;
        l.newFile = newFileNamed(target, third);  // only a name of ours is ever removed
    }
    return l;
}

// How the file stands beside a complete backup of its old bytes and the new file whose bytes were
// being written into it.
enum class Since { Old, New, Between, Changed };

// Reads up to n bytes, fewer only at the end of the file.
std::size_t readUpTo(platform::OpenFile* f, char* into, std::size_t n) {
    std::size_t done = 0;
    while (f && done < n) {
        std::size_t got = 0;
        if (f->read(into + done, n - done, got) || got == 0) break;
        done += got;
    }
    return done;
}

std::unique_ptr<platform::OpenFile> openRead(platform::FileSystem& fs, const std::string& path) {
    FileError e;
    return path.empty() ? nullptr
                        : fs.open(path, platform::FileAccess::Read, platform::FileShare::Read,
                                  platform::FileCreation::OpenExisting, e);
}

// The in-place write puts the new bytes over the old ones from the start: a file it left holds the
// first p bytes of the new ones and the old ones after them (or, grown past the old size, new bytes
// only). Anything else was written by somebody else since.
Since howItStands(platform::FileSystem& fs, const std::string& target, const std::string& backup, const Leftover& l) {
    auto file = openRead(fs, target), old = openRead(fs, backup), made = openRead(fs, l.newFile);
    std::uint64_t size = 0, newSize = 0;
    if (!file || !old || file->size(size)) return Since::Changed;
    if (made && made->size(newSize)) made.reset();
    std::vector<char> skip(static_cast<std::size_t>(l.headerSize));
    if (readUpTo(old.get(), skip.data(), skip.size()) != skip.size()) return Since::Changed;
    bool allOld = size == l.oldSize, allNew = made && size == newSize, inNew = true, oldAfter = true;
    std::vector<char> f(kComparePiece), o(kComparePiece), n(kComparePiece);
    for (std::uint64_t at = 0; at < size;) {
        const std::size_t got = readUpTo(file.get(), f.data(), f.size());
        if (got == 0) return Since::Changed;  // it shrank while we read it
        const std::size_t gotOld = readUpTo(old.get(), o.data(), got), gotNew = readUpTo(made.get(), n.data(), got);
        for (std::size_t j = 0; j < got; ++j) {
            const bool isOld = j < gotOld && f[j] == o[j], isNew = j < gotNew && f[j] == n[j];
            allOld = allOld && isOld;
            allNew = allNew && isNew;
            inNew = inNew && isNew;
            oldAfter = oldAfter && (inNew || isOld);
        }
        at += got;
    }
    if (allNew) return Since::New;
    if (allOld) return Since::Old;
    if (made && ((inNew && size >= l.oldSize && size <= newSize) || (size == l.oldSize && oldAfter)))
        return Since::Between;
    return Since::Changed;
}

// Writes a complete backup's old bytes back into target, where it is (every name of it sees them).
FileError writeBack(platform::FileSystem& fs, const std::string& backup, const Leftover& l, const std::string& target) {
    FileError error;
    auto out = steps::openUnshared(fs, target, error);
    if (!out) return error;
    return steps::copyWhole(fs, backup, *out, steps::Stops::Ignore, l.headerSize);
}

// The old bytes of a backup into a new file under keptName; its name, or empty when none could be made.
std::string keepOldBytes(platform::FileSystem& fs, const std::string& backup, const Leftover& l,
                         const std::string& target) {
    for (int k = 0; k < steps::kNamesBeside; ++k) {
        steps::MadeFile kept(fs);
        FileError e;
        if (!steps::createNamed(fs, keptName(target, k), kept, e)) {
            if (e.kind == platform::FileErrorKind::AlreadyExists) continue;
            return {};
        }
        if (steps::copyWhole(fs, backup, *kept.file, steps::Stops::Ignore, l.headerSize)) return {};
        std::string name = kept.name;
        kept.keep();
        return name;
    }
    return {};
}

// The new file a mark names, unless that name now holds another save's mark.
void removeNewFile(platform::FileSystem& fs, const std::string& name) {
    if (!name.empty() && !fs.facts(name).error && !isMark(fs, name)) fs.remove(name);
}

// A complete backup: the old bytes go back, stay aside, or are no longer needed; then it goes.
FileError settleBackup(platform::FileSystem& fs, const std::string& backup, const Leftover& l,
                       const std::string& target, const std::string& shown, bool& restored) {
    const Since since = howItStands(fs, target, backup, l);
    if (since == Since::Between && !fs.facts(target).readOnly) {
        if (FileError e = writeBack(fs, backup, l, target)) return e;
        restored = true;
    } else if (since == Since::Between || since == Since::Changed) {
        const std::string kept = keepOldBytes(fs, backup, l, target);
        // Where no copy can be made, the backup stays, and the notice names it.
        tell(since == Since::Changed ? changedSinceMessage(shown, kept.empty() ? backup : kept)
                                     : readOnlyKeptMessage(shown, kept.empty() ? backup : kept));
        if (kept.empty()) return {};
    }
    // A backup that stayed would be written back again over a later save.
    if (FileError e = fs.remove(backup)) return e;
    removeNewFile(fs, l.newFile);
    return {};
}

}  // namespace

namespace {

// A mark's lines: what it is, the name of the file it belongs to, and facts more ("bytes 12", "new a.in~").
std::string markText(std::string_view first, std::string_view target, std::string_view facts) {
    std::string t(first);
    t += "of ";
    t += steps::fileNameOf(target);
    t += '\n';
    t += facts;
    return t;
}

}  // namespace

std::string backupHeader(std::string_view target, std::uint64_t size, std::string_view newFile) {
    return markText(kBackupLine, target,
                    "bytes " + std::to_string(size) + "\nnew " + std::string(steps::fileNameOf(newFile)) + "\n");
}

std::string noteText(std::string_view target, std::string_view newFile) {
    return markText(kNoteLine, target, "new " + std::string(steps::fileNameOf(newFile)) + "\n");
}

std::string keptName(const std::string& target, int k) {
    std::string name = target + ".before-stopped-save";
    if (k > 0) {
        name += '-';  // appended, not "-" + s: GCC 12 misreads that as an overlapping copy
        name += std::to_string(k + 1);
    }
    return name;
}

bool anythingBeside(platform::FileSystem& fs, const std::string& target) {
    if (!fs.facts(lockName(target)).error) return true;
    for (const std::string& candidate : namesBeside(target, steps::kNamesBeside))
        if (!fs.facts(candidate).error) return true;
    return false;
}

PutRight putRightBeside(platform::FileSystem& fs, const std::string& target, const std::string& shown) {
    // Every name a save may have used: a name that was taken when the save chose may be free by now.
    std::vector<std::pair<std::string, Leftover>> ours;
    for (std::string& candidate : namesBeside(target, steps::kNamesBeside)) {
        const platform::PathFacts facts = fs.facts(candidate);
        if (facts.error || facts.folder) continue;
        Leftover l = readLeftover(fs, candidate, target);
        if (l.kind != Leftover::Kind::Other) ours.emplace_back(std::move(candidate), std::move(l));
    }
    PutRight result;
    // The backups first: they need the new file a note goes with.
    for (const auto& [name, l] : ours) {
        if (l.kind != Leftover::Kind::Backup) continue;
        // A backup is complete before the file is touched; an incomplete one left the file as it was.
        FileError e = l.complete() ? settleBackup(fs, name, l, target, shown, result.restored) : fs.remove(name);
        if (e) {
            result.error = e;
            if (result.restored) tell(restoredMessage(shown));
            return result;
        }
    }
    for (const auto& [name, l] : ours) {
        if (l.kind != Leftover::Kind::Note) continue;
        removeNewFile(fs, l.newFile);
        fs.remove(name);
    }
    if (result.restored) tell(restoredMessage(shown));
    return result;
}

}  // namespace vantrel::files::marks
