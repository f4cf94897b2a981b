// The read, save and program-lookup policies.
#include "workflow/file_policy.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <new>

namespace vantrel::files {

using platform::FileError;
using platform::FileErrorKind;
using platform::FileReadResult;
using platform::FileWriteResult;

namespace {

using Producer = std::function<bool(const PieceWriter&)>;

// Each read or write asks for at most this much, well inside what one system call takes.
constexpr std::size_t kReadPiece = std::size_t{1} << 26;
constexpr std::size_t kWritePiece = std::size_t{1} << 24;
constexpr std::size_t kGather = std::size_t{1} << 20;
constexpr std::size_t kCopyPiece = std::size_t{1} << 20;
// Names tried for a file beside the target before the save gives up (they are left by killed saves).
constexpr int kNamesBeside = 100;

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

bool isHeld(FileErrorKind k) { return k == FileErrorKind::SharingViolation || k == FileErrorKind::LockViolation; }

FileReadResult failedRead(std::string reason) {
    FileReadResult r;
    r.status = FileReadResult::Status::Failed;
    r.reason = std::move(reason);
    return r;
}

// NotAFile for a missing path, Failed with the system's reason otherwise.
FileReadResult notReadable(const FileError& e) { return isMissing(e.kind) ? FileReadResult{} : failedRead(e.reason); }

FileWriteResult failedWrite(std::string reason) { return {false, std::move(reason)}; }

// Opens an existing file for writing without sharing, as the save always did, and lets go again:
// the chosen file must be writable and held by nobody else. One held for a moment is waited for.
// Tells the file's own path (links resolved) and how many names it has.
// Does `step` again while it fails because another program holds the file for a moment (a scanner,
// an indexer), up to half a second in all.
FileError whileHeld(platform::FileSystem& fs, const std::function<FileError()>& step) {
    FileError error;
    for (int attempt = 0; attempt < kHeldFileAttempts; ++attempt) {
        error = step();
        if (!isHeld(error.kind)) break;
        fs.pause(kHeldFilePauseMs);
    }
    return error;
}

// An existing file opened for writing without sharing, waited for while it is held.
std::unique_ptr<platform::OpenFile> openUnshared(platform::FileSystem& fs, const std::string& path, FileError& error) {
    std::unique_ptr<platform::OpenFile> file;
    error = whileHeld(fs, [&] {
        FileError e;
        file = fs.open(path, platform::FileAccess::Write, platform::FileShare::None,
                       platform::FileCreation::OpenExisting, e);
        return e;
    });
    return file;
}

FileError probeUnshared(platform::FileSystem& fs, const std::string& path, std::string& finalPath,
                        std::uint32_t& links) {
    FileError error;
    auto file = openUnshared(fs, path, error);
    if (!file) return error;
    std::string resolved;
    if (!file->finalPath(resolved) && !resolved.empty()) finalPath = resolved;
    if (file->linkCount(links)) links = 1;
    return file->close();
}

// Writes everything `produce` hands over into the open file; the first failure stops it. Small
// pieces (a rewritten text comes as runs of a line or two) are gathered into writes of up to
// kGather bytes: a system call per piece would cost more than the rest of the save.
FileError writeAll(platform::FileSystem& fs, platform::OpenFile& out, const Producer& produce, bool& produced) {
    FileError error;
    auto put = [&](std::string_view piece) {
        while (!error && !piece.empty()) {
            std::size_t wrote = 0;
            error = out.write(piece.data(), std::min(piece.size(), kWritePiece), wrote);
            if (!error && wrote == 0) error = {FileErrorKind::DiskFull, fs.reasonFor(FileErrorKind::DiskFull)};
            piece.remove_prefix(std::min(wrote, piece.size()));
        }
        return !error;
    };
    std::string gathered;
    auto flush = [&] {
        const bool ok = put(gathered);
        gathered.clear();
        return ok;
    };
    const PieceWriter writer = [&](std::string_view piece) {
        if (error) return false;
        if (piece.size() >= kGather / 2) return flush() && put(piece);
        if (gathered.size() + piece.size() > kGather && !flush()) return false;
        if (gathered.capacity() < kGather) gathered.reserve(kGather);
        gathered.append(piece);
        return true;
    };
    produced = produce(writer);
    if (produced && !error && !gathered.empty()) flush();
    return error;
}

// Writes the pieces, then cuts, flushes and closes; a producer that gives up is a failure without a reason.
FileError fill(platform::FileSystem& fs, platform::OpenFile& out, const Producer& produce) {
    bool produced = false;
    if (FileError e = writeAll(fs, out, produce, produced)) return e;
    if (!produced) return {FileErrorKind::Other, {}};
    if (FileError e = out.cutHere()) return e;
    if (FileError e = out.flush()) return e;
    return out.close();
}

// A file made beside the target while it is replaced, with its open handle. It is removed again when
// this goes, unless the save kept it: after every failure, and when an exception (memory running out
// in the producer) passes through on its way to the caller.
class MadeFile {
public:
    explicit MadeFile(platform::FileSystem& fs) : fs_(fs) {}
    ~MadeFile() {
        file.reset();  // an open file cannot be removed
        if (name.empty()) return;
        try {
            fs_.remove(name);
        } catch (...) {  // nothing more can be done for it on the way out
        }
    }
    MadeFile(const MadeFile&) = delete;
    MadeFile& operator=(const MadeFile&) = delete;
    void keep() { name.clear(); }

    std::string name;
    std::unique_ptr<platform::OpenFile> file;

private:
    platform::FileSystem& fs_;
};

// A new file beside path under the first free name of nameBeside. A name that is taken is passed over
// unopened, so a name that an exception leaves behind was free a moment before, and ours to remove.
bool createBeside(platform::FileSystem& fs, const std::string& path, MadeFile& made, FileError& error) {
    for (int k = 0; k < kNamesBeside; ++k) {
        std::string candidate = nameBeside(path, k);
        if (candidate.empty()) break;
        if (!fs.facts(candidate).error) continue;
        try {
            made.file = fs.open(candidate, platform::FileAccess::Write, platform::FileShare::None,
                                platform::FileCreation::CreateNew, error);
        } catch (...) {
            made.name = std::move(candidate);
            throw;
        }
        if (made.file) made.name = std::move(candidate);
        if (made.file || error.kind != FileErrorKind::AlreadyExists) return made.file != nullptr;
    }
    if (!error) error = {FileErrorKind::AlreadyExists, fs.reasonFor(FileErrorKind::AlreadyExists)};
    return false;
}

// Copies the whole content of `from` into the open file `into`.
FileError copyInto(platform::FileSystem& fs, const std::string& from, platform::OpenFile& into) {
    FileError readError;
    auto in = fs.open(from, platform::FileAccess::Read, platform::FileShare::Read, platform::FileCreation::OpenExisting,
                      readError);
    if (!in) return readError;
    std::unique_ptr<char[]> buffer(new char[kCopyPiece]);
    bool produced = false;
    const FileError writeError = writeAll(
        fs, into,
        [&](const PieceWriter& write) {
            for (;;) {
                std::size_t got = 0;
                if ((readError = in->read(buffer.get(), kCopyPiece, got))) return false;
                if (got == 0) return true;
                if (!write(std::string_view(buffer.get(), got))) return false;
            }
        },
        produced);
    return writeError ? writeError : readError;
}

// The new content goes into a new file beside target, which then takes target's place. An existing
// target (`old`) hands its attributes on; the system keeps the rest through the replace.
FileWriteResult replaceThroughNewFile(platform::FileSystem& fs, const std::string& target,
                                      const platform::PathFacts* old, const Producer& produce) {
    MadeFile made(fs);
    FileError error;
    if (!createBeside(fs, target, made, error)) return failedWrite(error.reason);
    if (FileError e = fill(fs, *made.file, produce)) return failedWrite(e.reason);
    made.file.reset();
    if (old) {
        fs.setAttributes(made.name, *old);  // best effort: the content is what must not be lost
        if (FileError e = whileHeld(fs, [&] { return fs.replaceKeeping(made.name, target); }))
            return failedWrite(e.reason);
    } else if (FileError e = fs.moveReplacing(made.name, target)) {
        return failedWrite(e.reason);
    }
    made.keep();  // it is the target now
    return {true, {}};
}

// The whole content of `from` into the open file `into`, cut, flushed and closed.
FileError copyWhole(platform::FileSystem& fs, const std::string& from, platform::OpenFile& into) {
    FileError e = copyInto(fs, from, into);
    if (!e) e = into.cutHere();
    if (!e) e = into.flush();
    if (!e) e = into.close();
    return e;
}

// Puts the backup's bytes back into target.
FileError restoreFrom(platform::FileSystem& fs, const std::string& backup, const std::string& target) {
    FileError error;
    auto back = openUnshared(fs, target, error);
    return back ? copyWhole(fs, backup, *back) : error;
}

// A file with several names is written where it is, so that every name keeps seeing it; its old
// bytes wait in a backup beside it until the new ones are all on the disk, and come back if they
// do not get there (also when memory runs out half-way, before the caller hears of it).
FileWriteResult writeInPlace(platform::FileSystem& fs, const std::string& target, const Producer& produce) {
    MadeFile backup(fs);
    FileError error;
    if (!createBeside(fs, target, backup, error)) return failedWrite(error.reason);
    if (FileError e = copyWhole(fs, target, *backup.file)) return failedWrite(e.reason);
    backup.file.reset();

    FileError failure;
    std::exception_ptr thrown;
    try {
        if (auto out = openUnshared(fs, target, failure)) failure = fill(fs, *out, produce);
    } catch (...) {
        thrown = std::current_exception();
        failure.kind = FileErrorKind::Other;
    }
    if (!failure) return {true, {}};  // the backup goes with `backup`

    FileError restore;
    try {
        restore = restoreFrom(fs, backup.name, target);
    } catch (...) {
        backup.keep();  // the old bytes stay beside the file
        throw;
    }
    if (restore) {
        const std::string kept = backup.name;
        backup.keep();
        return failedWrite(failure.reason + "\r\nThe old content is kept in \"" + kept + "\".");
    }
    if (thrown) std::rethrow_exception(thrown);
    return failedWrite(failure.reason);
}

bool sameName(std::string_view a, std::string_view b) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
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

std::string nameBeside(const std::string& path, int k) {
    const auto cut = path.find_last_of("\\/:");
    const std::size_t start = cut == std::string::npos ? 0 : cut + 1;
    const std::string_view name = std::string_view(path).substr(start);
    for (int i = 0, found = 0;; ++i) {
        std::string mark = "~";  // appended, not "~" + s: GCC 12 misreads that as an overlapping copy
        if (i > 0) mark += std::to_string(i);
        if (mark.size() > name.size()) return {};
        std::string candidate = std::string(name.substr(0, name.size() - mark.size())) + mark;
        if (sameName(candidate, name)) continue;
        if (found++ == k) return path.substr(0, start) + candidate;
    }
}

std::string cannotSaveMessage(const std::string& path, const FileWriteResult& result) {
    if (result.namesDevice) return "Cannot save \"" + path + "\": it names a device, not a file.";
    return "Cannot save \"" + path + "\".\r\n\r\n" + result.reason;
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
    platform::PathFacts facts = fs.facts(path);
    if (facts.error) return replaceThroughNewFile(fs, path, nullptr, produce);  // a new file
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
    if (links > 1) return writeInPlace(fs, target, produce);
    return replaceThroughNewFile(fs, target, &facts, produce);
}

FileWriteResult saveFile(platform::FileSystem& fs, const std::string& path, std::string_view bytes) {
    return saveFile(fs, path, Producer([bytes](const PieceWriter& write) { return write(bytes); }));
}

std::string findSystemProgram(platform::FileSystem& fs, const std::string& programName) {
    if (programName.empty() || programName.find_first_of("\\/:") != std::string::npos) return {};
    for (const std::string& folder : fs.systemFolders()) {
        if (folder.empty()) continue;
        std::string candidate = folder + "\\" + programName;
        const platform::PathFacts facts = fs.facts(candidate);
        if (!facts.error && !facts.folder) return candidate;
    }
    return {};
}

}  // namespace vantrel::files
