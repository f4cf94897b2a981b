// The marks of a save in progress and the putting right of what a stopped one left.
#include "files/stopped_saves.h"

#include <functional>
#include <vector>

#include "files/file_steps.h"

namespace vantrel::files {

namespace {

std::function<void(const std::string&)>& noticeSink() {
    static std::function<void(const std::string&)> sink;
    return sink;
}

}  // namespace

void setNotices(std::function<void(const std::string&)> tell) { noticeSink() = std::move(tell); }

std::string restoredMessage(const std::string& path) {
    return "\"" + path + "\" was restored from the copy a stopped save left.";
}

}  // namespace vantrel::files

namespace vantrel::files::marks {

using platform::FileError;

namespace {

// Each mark is three lines: what it is, the file it belongs to, and the backup's size or the new
// file's name. The first line is one no definition or other file starts with by chance.
constexpr std::string_view kBackupLine = "vantrel: the old bytes of a file being saved\n";
constexpr std::string_view kNoteLine = "vantrel: a save in progress\n";
constexpr std::size_t kLongestHeader = 4096;

struct Leftover {
    enum class Kind { Other, Backup, Note, Empty } kind = Kind::Other;
    std::uint64_t headerSize = 0, oldSize = 0, fileSize = 0;
    std::string newFile;  // a note's new file, beside the target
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
    for (int k = 0; k < steps::kNamesBeside; ++k)
        if (nameBeside(target, k) == name) return true;
    return false;
}

// What the file `candidate` beside target is: ours only when its first line says so and its second
// names target's file.
Leftover readLeftover(platform::FileSystem& fs, const std::string& candidate, const std::string& target) {
    Leftover l;
    FileError e;
    auto in = fs.open(candidate, platform::FileAccess::Read, platform::FileShare::Read,
                      platform::FileCreation::OpenExisting, e);
    if (!in || in->type() != platform::FileType::Disk || in->size(l.fileSize)) return l;
    // A note or a backup the save was stopped in before its first line: nothing is lost with it.
    if (l.fileSize == 0) {
        l.kind = Leftover::Kind::Empty;
        return l;
    }
    std::string head(kLongestHeader, '\0');
    std::size_t got = 0;
    if (in->read(head.data(), head.size(), got)) return l;
    head.resize(got);
    std::size_t at = 0;
    std::string_view what, of, last;
    if (!nextLine(head, at, what) || !nextLine(head, at, of) || !nextLine(head, at, last)) return l;
    if (of != "of " + std::string(steps::fileNameOf(target))) return l;
    if (std::string(what) + '\n' == kBackupLine && last.rfind("bytes ", 0) == 0) {
        const std::string digits(last.substr(6));
        if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 19) return l;
        l.kind = Leftover::Kind::Backup;
        l.oldSize = std::stoull(digits);
        l.headerSize = at;
    } else if (std::string(what) + '\n' == kNoteLine && last.rfind("new ", 0) == 0) {
        l.kind = Leftover::Kind::Note;
        l.newFile = folderOf(target) + std::string(last.substr(4));
        if (!isNameBeside(target, l.newFile)) l.newFile.clear();  // only a name of ours is ever removed
    }
    return l;
}

// Writes a complete backup's old bytes back into target, where it is (every name of it sees them).
FileError writeBack(platform::FileSystem& fs, const std::string& backup, const Leftover& l, const std::string& target) {
    FileError error;
    auto out = steps::openUnshared(fs, target, error);
    if (!out) return error;
    return steps::copyWhole(fs, backup, *out, steps::Stops::Ignore, l.headerSize);
}

}  // namespace

namespace {

// A mark's lines: what it is, the name of the file it belongs to, and one fact more ("bytes 12", "new a.in~").
std::string markText(std::string_view first, std::string_view target, std::string_view key, std::string_view value) {
    std::string t(first);
    t += "of ";
    t += steps::fileNameOf(target);
    t += '\n';
    t += key;
    t += ' ';
    t += value;
    t += '\n';
    return t;
}

}  // namespace

std::string backupHeader(std::string_view target, std::uint64_t size) {
    return markText(kBackupLine, target, "bytes", std::to_string(size));
}

std::string noteText(std::string_view target, std::string_view newFile) {
    return markText(kNoteLine, target, "new", steps::fileNameOf(newFile));
}

PutRight putRightBeside(platform::FileSystem& fs, const std::string& target, const std::string& shown) {
    // The names beside a file are taken in order, first free first: what a stopped save left is
    // among the names up to the first free one.
    std::vector<std::string> taken;
    for (int k = 0; k < steps::kNamesBeside; ++k) {
        std::string candidate = nameBeside(target, k);
        if (candidate.empty()) break;
        const platform::PathFacts facts = fs.facts(candidate);
        if (facts.error) break;
        if (!facts.folder) taken.push_back(std::move(candidate));
    }
    PutRight result;
    for (const std::string& candidate : taken) {
        const Leftover l = readLeftover(fs, candidate, target);
        if (l.kind == Leftover::Kind::Empty) {
            fs.remove(candidate);
        } else if (l.kind == Leftover::Kind::Note) {
            if (!l.newFile.empty() && !fs.facts(l.newFile).error) fs.remove(l.newFile);
            fs.remove(candidate);
        } else if (l.kind == Leftover::Kind::Backup) {
            // A backup is complete before the file is touched; an incomplete one left the file as it was.
            if (l.fileSize == l.headerSize + l.oldSize) {
                if (FileError e = writeBack(fs, candidate, l, target)) {
                    result.error = e;
                    return result;
                }
                result.restored = true;
            }
            // A backup that stayed would be written back again over a later save.
            if (FileError e = fs.remove(candidate)) {
                result.error = e;
                break;
            }
        }
    }
    if (result.restored && noticeSink()) noticeSink()(restoredMessage(shown));
    return result;
}

}  // namespace vantrel::files::marks
