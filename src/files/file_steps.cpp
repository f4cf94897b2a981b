// The steps of the save and read policies.
#include "files/file_steps.h"

#include <algorithm>

namespace vantrel::files {

namespace {

// Marks tried for the names beside a file: more than any save looks at.
constexpr int kMarks = 1000;

// Only the ASCII letters A to Z are folded, so any other byte, such as one of a UTF-8 sequence,
// has to match exactly.
bool sameName(std::string_view a, std::string_view b) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace

std::vector<std::string> namesBeside(const std::string& path, int count) {
    std::vector<std::string> names;
    // The colon counts as a separator too, so "C:a.in" keeps "C:" in front and only "a.in" is
    // altered.
    const auto cut = path.find_last_of("\\/:");
    const std::size_t start = cut == std::string::npos ? 0 : cut + 1;
    const std::string_view name = std::string_view(path).substr(start);
    // For "a.in" the marks give "a.i~", "a.~1", "a.~2" and, from the tenth, "a~10". An empty name
    // yields an empty list, and the bound on i ends the loop whatever count asks for.
    for (int i = 0; static_cast<int>(names.size()) < count && !name.empty() && i <= kMarks; ++i) {
        std::string mark = "~";  // appended, not "~" + s: GCC 12 misreads that as an overlapping copy
        if (i > 0) mark += std::to_string(i);
        // A name shorter than its mark is replaced by the mark whole: "~" itself gets "~1".
        std::string candidate =
            std::string(name.substr(0, name.size() - std::min(mark.size(), name.size()))) + mark;
        // A skipped candidate shifts the later ones down: for "x~" the first mark gives the name
        // itself, so index 0 holds "~1".
        if (sameName(candidate, name)) continue;
        names.push_back(path.substr(0, start) + candidate);
    }
    return names;
}

// k counts from 0 and indexes the list after skips, not the number in the mark. A list that ran
// short gives an empty string instead of a wrong name.
std::string nameBeside(const std::string& path, int k) {
    std::vector<std::string> names = namesBeside(path, k + 1);
    return static_cast<int>(names.size()) == k + 1 ? std::move(names.back()) : std::string();
}

}  // namespace vantrel::files

namespace vantrel::files::steps {

using platform::FileError;
using platform::FileErrorKind;

namespace {

// Each write asks for at most this much, well inside what one system call takes.
constexpr std::size_t kWritePiece = std::size_t{1} << 24;
constexpr std::size_t kGather = std::size_t{1} << 20;
constexpr std::size_t kCopyPiece = std::size_t{1} << 20;

bool isHeld(FileErrorKind k) { return k == FileErrorKind::SharingViolation || k == FileErrorKind::LockViolation; }

}  // namespace

FileError stopped() { return {FileErrorKind::Other, "The program was asked to stop; the save was given up."}; }

// The step may run up to kHeldFileAttempts times, so it must be fit to repeat. Success or any
// error other than a held file ends the loop at once, and the last error is what the caller gets.
FileError whileHeld(platform::FileSystem& fs, const std::function<FileError()>& step) {
    FileError error;
    for (int attempt = 0; attempt < kHeldFileAttempts; ++attempt) {
        error = step();
        if (!isHeld(error.kind)) break;
        fs.pause(kHeldFilePauseMs);
    }
    return error;
}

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

FileError writeAll(platform::FileSystem& fs, platform::OpenFile& out, const Producer& produce, bool& produced,
                   Stops stops) {
    FileError error;
    auto put = [&](std::string_view piece) {
        while (!error && !piece.empty()) {
            // Asked before each write, so a stop takes effect between pieces of at most
            // kWritePiece bytes.
            if (stops == Stops::GiveWay && fs.stopAsked()) {
                error = stopped();
                break;
            }
            std::size_t wrote = 0;
            error = out.write(piece.data(), std::min(piece.size(), kWritePiece), wrote);
            // A write that reports success but takes nothing would repeat this loop forever, so it
            // is turned into an error.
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
    // Once a write has failed, later pieces are refused, even if the producer ignores the first
    // false. The writer refers to locals here, so a producer must not keep it after returning.
    const PieceWriter writer = [&](std::string_view piece) {
        if (error) return false;
        // A piece of 512 KB or more skips the buffer. What was gathered goes out first, or the
        // bytes would land out of order.
        if (piece.size() >= kGather / 2) return flush() && put(piece);
        // With 900,000 bytes gathered, a piece of 200,000 would pass 1,048,576, so the 900,000 are
        // written and the piece starts the next batch.
        if (gathered.size() + piece.size() > kGather && !flush()) return false;
        if (gathered.capacity() < kGather) gathered.reserve(kGather);
        gathered.append(piece);
        return true;
    };
    produced = produce(writer);
    // The last batch rarely fills the buffer, so it is written here; a failure lands in error
    // through put.
    if (produced && !error && !gathered.empty()) flush();
    return error;
}

FileError fill(platform::FileSystem& fs, platform::OpenFile& out, const Producer& produce, Stops stops) {
    bool produced = false;
    // The write error is looked at before produced, because a failed write usually makes the
    // producer give up too and its reason would be lost.
    if (FileError e = writeAll(fs, out, produce, produced, stops)) return e;
    if (!produced) return {FileErrorKind::Other, {}};
    // An existing file may be longer than what was just written; without the cut its old tail
    // would stay.
    if (FileError e = out.cutHere()) return e;
    if (FileError e = out.flush()) return e;
    return out.close();
}

FileError copyWhole(platform::FileSystem& fs, const std::string& from, platform::OpenFile& into, Stops stops,
                    std::uint64_t skip, std::string_view head) {
    FileError readError;
    auto in = fs.open(from, platform::FileAccess::Read, platform::FileShare::Read, platform::FileCreation::OpenExisting,
                      readError);
    if (!in) return readError;
    std::unique_ptr<char[]> buffer(new char[kCopyPiece]);
    return fill(
        fs, into,
        [&](const PieceWriter& write) {
            if (!write(head)) return false;
            for (;;) {
                std::size_t got = 0;
                if ((readError = in->read(buffer.get(), kCopyPiece, got))) return false;
                if (got == 0) return true;
                std::string_view piece(buffer.get(), got);
                // With skip at 1,500,000 and full reads of 1,048,576, the first piece is dropped
                // whole and 451,424 bytes go from the second.
                const std::size_t skipped = static_cast<std::size_t>(std::min<std::uint64_t>(skip, got));
                piece.remove_prefix(skipped);
                skip -= skipped;
                if (!write(piece)) return false;
            }
        },
        stops);
}

// An empty name means that nothing was made or that keep() was called, so nothing is removed. An
// exception leaving a destructor would end the program, hence the catch.
MadeFile::~MadeFile() {
    file.reset();  // an open file cannot be removed
    if (name.empty()) return;
    try {
        fs_.remove(name);
    } catch (...) {  // nothing more can be done for it on the way out
    }
}

// k comes back as the index of the name returned, so that createBeside can go on from the one
// after it.
std::string freeNameBeside(platform::FileSystem& fs, const std::string& path, int from, int& k) {
    std::vector<std::string> names = namesBeside(path, kNamesBeside);
    for (k = from; k < static_cast<int>(names.size()); ++k)
        if (fs.facts(names[static_cast<std::size_t>(k)]).error) return std::move(names[static_cast<std::size_t>(k)]);
    return {};
}

bool createNamed(platform::FileSystem& fs, std::string name, MadeFile& made, FileError& error) {
    // The name moves in without an allocation: one that failed here would leave the file behind.
    try {
        made.file = fs.open(name, platform::FileAccess::Write, platform::FileShare::None,
                            platform::FileCreation::CreateNew, error);
    } catch (...) {
        made.name = std::move(name);
        throw;
    }
    // Set only after a successful create: a name already taken stays out of made, and its
    // destructor cannot remove somebody else's file.
    if (made.file) made.name = std::move(name);
    return made.file != nullptr;
}

bool createBeside(platform::FileSystem& fs, const std::string& path, MadeFile& made, FileError& error) {
    int k = 0;
    for (int from = 0;; from = k + 1) {
        std::string candidate = freeNameBeside(fs, path, from, k);
        if (candidate.empty()) break;
        // Another program can take the name between the look and the create. Only that case moves
        // on to the next name; any other error would likely meet every name in the folder.
        if (createNamed(fs, std::move(candidate), made, error) || error.kind != FileErrorKind::AlreadyExists)
            return made.file != nullptr;
    }
    if (!error) error = {FileErrorKind::AlreadyExists, fs.reasonFor(FileErrorKind::AlreadyExists)};
    return false;
}

std::string_view fileNameOf(std::string_view path) {
    const auto cut = path.find_last_of("\\/:");
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

}  // namespace vantrel::files::steps
