// The read, save and program-lookup policies.
#include "files/file_policy.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <new>

#include "files/file_steps.h"
#include "files/save_lock.h"
#include "files/stopped_saves.h"

namespace vantrel::files {

using platform::FileError;
using platform::FileErrorKind;
using platform::FileReadResult;
using platform::FileWriteResult;

namespace {

using Producer = std::function<bool(const PieceWriter&)>;
using steps::Stops;

// Each read asks for at most this much, well inside what one system call takes.
constexpr std::size_t kReadPiece = std::size_t{1} << 26;

// A path that names nothing to open counts as missing: no file, no folder on the way, a name the
// system cannot take.
bool isMissing(FileErrorKind k) {
    switch (k) {
        case FileErrorKind::FileNotFound:
        case FileErrorKind::PathNotFound:
        case FileErrorKind::InvalidName:
        case FileErrorKind::BadNetPath:
        case FileErrorKind::InvalidDrive:
        case FileErrorKind::BadPathName:
        case FileErrorKind::NotAFolder:
            return true;
        default:
            return false;
    }
}

FileReadResult failedRead(std::string reason) {
    FileReadResult r;
    r.status = FileReadResult::Status::Failed;
    r.reason = std::move(reason);
    return r;
}

// NotAFile for a missing path, Failed with the system's reason otherwise.
FileReadResult notReadable(const FileError& e) { return isMissing(e.kind) ? FileReadResult{} : failedRead(e.reason); }

FileWriteResult failedWrite(std::string reason) { return {false, std::move(reason)}; }

// The program's stop requests wait while a save has files beside its target; the destructor carries
// a held one out once everything is back in its place.
class SaveInFlight {
public:
    explicit SaveInFlight(platform::FileSystem& fs) : fs_(fs) { fs_.saveStarts(); }
    ~SaveInFlight() { fs_.saveEnds(); }
    SaveInFlight(const SaveInFlight&) = delete;
    SaveInFlight& operator=(const SaveInFlight&) = delete;

private:
    platform::FileSystem& fs_;
};

// Opens an existing file for writing without sharing, as the save always did, and lets go again:
// the chosen file must be writable and held by nobody else. One held for a moment is waited for.
// Tells the file's own path (links resolved) and how many names it has.
FileError probeUnshared(platform::FileSystem& fs, const std::string& path, std::string& finalPath,
                        std::uint32_t& links) {
    FileError error;
    auto file = steps::openUnshared(fs, path, error);
    if (!file) return error;
    std::string resolved;
    if (!file->finalPath(resolved) && !resolved.empty()) finalPath = resolved;
    if (file->linkCount(links)) links = 1;
    return file->close();
}

// What a backup or a note that a stopped save left beside the file cannot be put right becomes.
std::string cannotPutRight(const std::string& target, const FileError& e) {
    return "A save that was stopped left the old bytes of \"" + target + "\" beside it, and they cannot be put back.\r\n" +
           e.reason;
}

// Puts the backup's old bytes back into target.
FileError restoreFrom(platform::FileSystem& fs, const std::string& backup, std::uint64_t headerSize,
                      const std::string& target) {
    FileError error;
    auto back = steps::openUnshared(fs, target, error);
    return back ? steps::copyWhole(fs, backup, *back, Stops::Ignore, headerSize) : error;
}

// The old bytes of target into a new backup beside it, after a header that names target, their count
// and the new file whose bytes go into target.
FileError makeBackup(platform::FileSystem& fs, const std::string& target, const std::string& newFile,
                     steps::MadeFile& backup, std::uint64_t& headerSize) {
    FileError error;
    std::uint64_t size = 0;
    {
        auto in = fs.open(target, platform::FileAccess::Read, platform::FileShare::Read,
                          platform::FileCreation::OpenExisting, error);
        if (!in) return error;
        if (FileError e = in->size(size)) return e;
    }
    if (!steps::createBeside(fs, target, backup, error)) return error;
    const std::string header = marks::backupHeader(target, size, newFile);
    headerSize = header.size();
    return steps::copyWhole(fs, target, *backup.file, Stops::GiveWay, 0, header);
}

// The new bytes into a new file beside target, named by a note made first: a save stopped while it
// makes them leaves nothing the next save or load does not recognise and remove.
FileError makeNewFile(platform::FileSystem& fs, const std::string& target, const Producer& produce,
                      steps::MadeFile& note, steps::MadeFile& made) {
    int k = 0;
    const std::string noteName = steps::freeNameBeside(fs, target, 0, k);
    const std::string newName = noteName.empty() ? noteName : steps::freeNameBeside(fs, target, k + 1, k);
    if (newName.empty()) return {FileErrorKind::AlreadyExists, fs.reasonFor(FileErrorKind::AlreadyExists)};
    FileError error;
    if (!steps::createNamed(fs, noteName, note, error)) return error;
    const std::string text = marks::noteText(target, newName);
    bool produced = false;
    // Not flushed: the note must outlive a killed program, not a power cut.
    if (FileError e = steps::writeAll(fs, *note.file, [&](const PieceWriter& w) { return w(text); }, produced,
                                      Stops::Ignore))
        return e;
    if (FileError e = note.file->close()) return e;
    if (!steps::createNamed(fs, newName, made, error)) return error;
    if (FileError e = steps::fill(fs, *made.file, produce, Stops::GiveWay)) return e;
    made.file.reset();
    return fs.stopAsked() ? steps::stopped() : FileError{};
}

// The new content goes into a new file beside target, which then takes target's place. An existing
// target (`old`) hands its attributes on; the system keeps the rest through the replace.
FileWriteResult replaceThroughNewFile(platform::FileSystem& fs, const std::string& target,
                                      const platform::PathFacts* old, const Producer& produce) {
    steps::MadeFile note(fs), made(fs);
    if (FileError e = makeNewFile(fs, target, produce, note, made)) return failedWrite(e.reason);
    if (old) {
        fs.setAttributes(made.name, *old);  // best effort: the content is what must not be lost
        if (FileError e = steps::whileHeld(fs, [&] { return fs.replaceKeeping(made.name, target); }))
            return failedWrite(e.reason);
    } else if (FileError e = fs.moveReplacing(made.name, target)) {
        return failedWrite(e.reason);
    }
    made.keep();  // it is the target now
    return {true, {}};
}

// A file with several names is written where it is, so that every name keeps seeing it. The new bytes
// are made whole in a new file beside it first; then its old bytes go into a backup beside it, and
// only then are the new ones copied over them. A save stopped by force thus leaves the file as the old
// bytes with the start of the new ones over them, which the next load can tell from a file somebody
// wrote since. The old bytes come back if the copy fails (also when the program is asked to stop).
FileWriteResult writeInPlace(platform::FileSystem& fs, const std::string& target, const platform::PathFacts& old,
                             const Producer& produce) {
    // Removed in the order a stopped save must leave them: the backup first, the note last.
    steps::MadeFile note(fs), made(fs), backup(fs);
    if (FileError e = makeNewFile(fs, target, produce, note, made)) return failedWrite(e.reason);
    std::uint64_t headerSize = 0;
    if (FileError e = makeBackup(fs, target, made.name, backup, headerSize)) return failedWrite(e.reason);
    backup.file.reset();

    FileError failure;
    if (auto out = steps::openUnshared(fs, target, failure))
        failure = steps::copyWhole(fs, made.name, *out, Stops::GiveWay);
    if (!failure) {
        fs.setAttributes(target, old);  // a write may have taken setuid and setgid away
        return {true, {}};              // the backup, the new file and the note go
    }
    if (restoreFrom(fs, backup.name, headerSize, target)) {
        // Everything stays, so that the next load can tell what the file holds.
        const std::string kept = backup.name;
        backup.keep(), made.keep(), note.keep();
        return failedWrite(failure.reason + "\r\nThe old content is kept in \"" + kept + "\".");
    }
    return failedWrite(failure.reason);
}

// A link that points at nothing is refused: saving would either replace the link by a plain file
// or make a file at a name nobody chose.
FileWriteResult linkToNothing(const std::string& target) {
    FileWriteResult r;
    r.linkToNothing = true;
    r.reason = target.empty() ? "it is a symbolic link to a file that does not exist"
                              : "it is a symbolic link to \"" + target + "\", which does not exist";
    return r;
}

}  // namespace

bool namesDevice(const std::string& path) {
    if (path.rfind("\\\\.\\", 0) == 0 || path.rfind("//./", 0) == 0) return true;
    const auto cut = path.find_last_of("\\/:");
    std::string base = path.substr(cut == std::string::npos ? 0 : cut + 1);
    base = base.substr(0, base.find('.'));
    while (!base.empty() && base.back() == ' ') base.pop_back();
    for (char& c : base)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    for (const char* device : {"con", "prn", "aux", "nul", "conin$", "conout$"})
        if (base == device) return true;
    return base.size() == 4 && (base.rfind("com", 0) == 0 || base.rfind("lpt", 0) == 0) && base[3] >= '1' &&
           base[3] <= '9';
}

std::string cannotSaveMessage(const std::string& path, const FileWriteResult& result) {
    if (result.namesDevice) return "Cannot save \"" + path + "\": it names a device, not a file.";
    if (result.linkToNothing) return "Cannot save \"" + path + "\": " + result.reason + ".";
    return "Cannot save \"" + path + "\".\r\n\r\n" + result.reason;
}

bool namesNoFile(platform::FileSystem& fs, const std::string& path) {
    if (path.empty() || namesDevice(path)) return false;
    const platform::PathFacts facts = fs.facts(path);
    return facts.error ? isMissing(facts.error.kind) : facts.folder;
}

FileReadResult readWholeFile(platform::FileSystem& fs, const std::string& path, std::uint64_t maxBytes) {
    if (path.empty() || namesDevice(path)) return {};
    const platform::PathFacts facts = fs.facts(path);
    if (facts.error) return notReadable(facts.error);
    if (facts.folder) return {};

    FileError error;
    auto file = fs.open(path, platform::FileAccess::Read, platform::FileShare::Read,
                        platform::FileCreation::OpenExisting, error);
    if (!file) return notReadable(error);
    std::string own;
    if (file->type() == platform::FileType::Disk && (file->finalPath(own) || own.empty())) own = path;
    if (!own.empty() && marks::anythingBeside(fs, own)) {
        // Something stands where a save of this file puts its files: what a stopped save left is
        // put right first, then the file is read. While another save of it works, what stands beside
        // is that save's own: the file is read as it is.
        file.reset();
        const SaveInFlight inFlight(fs);
        SaveLock lock(fs);
        if (lock.take(own) != SaveLock::Outcome::Busy)
            if (const marks::PutRight p = marks::putRightBeside(fs, own, path); p.error)
                return failedRead(cannotPutRight(own, p.error));
        file = fs.open(path, platform::FileAccess::Read, platform::FileShare::Read, platform::FileCreation::OpenExisting,
                       error);
        if (!file) return notReadable(error);
    }
    // Devices such as NUL or CON are not files: reading them would give nothing or block.
    if (file->type() != platform::FileType::Disk) return {};
    std::uint64_t size = 0;
    if (FileError e = file->size(size)) return failedRead(e.reason);
    if (size > maxBytes) {
        FileReadResult r;
        r.status = FileReadResult::Status::TooLarge;
        r.size = size;
        return r;
    }
    if (size > std::numeric_limits<std::size_t>::max()) return failedRead(fs.reasonFor(FileErrorKind::NotEnoughMemory));

    FileReadResult r;
    // Memory running out here goes on as std::bad_alloc: the load that asked says "Not enough memory to load".
    r.bytes = platform::ByteBuffer::allocate(static_cast<std::size_t>(size));
    std::size_t done = 0;
    while (done < r.bytes.size()) {
        std::size_t got = 0;
        if (FileError e = file->read(r.bytes.data() + done, std::min(r.bytes.size() - done, kReadPiece), got))
            return failedRead(e.reason);
        if (got == 0) break;  // the file shrank while we read it: keep what it holds now
        done += got;
    }
    r.bytes.truncate(done);
    r.status = FileReadResult::Status::Ok;
    return r;
}

FileWriteResult saveFile(platform::FileSystem& fs, const std::string& path, const Producer& produce) {
    if (path.empty()) return failedWrite(fs.reasonFor(FileErrorKind::InvalidName));
    if (namesDevice(path)) return {false, {}, true};
    const SaveInFlight inFlight(fs);
    platform::PathFacts facts = fs.facts(path);
    if (facts.error) {
        std::string linked;
        if (fs.linkToNothing(path, linked)) return linkToNothing(linked);
        // A new file; a save of it that was stopped may have left its files beside it.
        SaveLock lock(fs);
        if (lock.take(path) == SaveLock::Outcome::Busy) return failedWrite(busyReason(lock.name()));
        if (const marks::PutRight p = marks::putRightBeside(fs, path, path); p.error)
            return failedWrite(cannotPutRight(path, p.error));
        return replaceThroughNewFile(fs, path, nullptr, produce);
    }
    if (facts.folder || facts.readOnly) return failedWrite(fs.reasonFor(FileErrorKind::AccessDenied));

    std::string target = path;
    std::uint32_t links = 1;
    if (FileError e = probeUnshared(fs, path, target, links)) return failedWrite(e.reason);
    if (target != path) {
        // Through a symbolic link: what counts is the file it points to.
        facts = fs.facts(target);
        if (facts.error) return failedWrite(facts.error.reason);
        if (facts.folder || facts.readOnly) return failedWrite(fs.reasonFor(FileErrorKind::AccessDenied));
    }
    // One save of a file at a time: the second waits for the first, and neither takes the other's files
    // beside it for a stopped save's.
    SaveLock lock(fs);
    if (lock.take(target) == SaveLock::Outcome::Busy) return failedWrite(busyReason(lock.name()));
    if (const marks::PutRight p = marks::putRightBeside(fs, target, path); p.error)
        return failedWrite(cannotPutRight(target, p.error));
    if (links > 1) return writeInPlace(fs, target, facts, produce);
    return replaceThroughNewFile(fs, target, &facts, produce);
}

FileWriteResult saveFile(platform::FileSystem& fs, const std::string& path, std::string_view bytes) {
    return saveFile(fs, path, Producer([bytes](const PieceWriter& write) { return write(bytes); }));
}

std::string findSystemProgram(platform::FileSystem& fs, const std::string& programName, char separator) {
    if (programName.empty() || programName.find_first_of("\\/:") != std::string::npos) return {};
    for (const std::string& folder : fs.systemFolders()) {
        if (folder.empty()) continue;
        std::string candidate = folder + separator + programName;
        const platform::PathFacts facts = fs.facts(candidate);
        if (!facts.error && !facts.folder) return candidate;
    }
    return {};
}

}  // namespace vantrel::files
