// The save's name taken to a file of this machine or to a stream.
#include "cli/output_files.h"

#include "files/file_steps.h"
#include "files/save_lock.h"

namespace vantrel::cli {

namespace {

using platform::FileError;
using platform::FileErrorKind;

// The names a save takes beside its file that are followed here: the note and the new file, and
// the next ones when those are held by somebody else.
constexpr int kNamesBeside = 16;

// The saved text going out; the other files of the save (its note) write nothing anywhere.
class StreamFile : public platform::OpenFile {
public:
    StreamFile(const OutputFiles::Sink* sink, std::string path) : sink_(sink), path_(std::move(path)) {}
    platform::FileType type() override { return platform::FileType::Disk; }
    FileError size(std::uint64_t& size) override { return size = 0, FileError{}; }
    FileError read(char*, std::size_t, std::size_t& got) override { return got = 0, FileError{}; }
    FileError write(const char* bytes, std::size_t n, std::size_t& wrote) override {
        std::string reason;
        wrote = 0;
        if (sink_ && !(*sink_)(std::string_view(bytes, n), reason)) return {FileErrorKind::Other, reason};
        wrote = n;
        return {};
    }
    FileError cutHere() override { return {}; }
    FileError flush() override { return {}; }
    FileError linkCount(std::uint32_t& links) override { return links = 1, FileError{}; }
    FileError finalPath(std::string& path) override { return path = path_, FileError{}; }
    FileError close() override { return {}; }

private:
    const OutputFiles::Sink* sink_;  // null: the bytes go nowhere
    std::string path_;
};

}  // namespace

OutputFiles::OutputFiles(platform::FileSystem& files) : files_(files) {
    names_.push_back(kSaveName);
    for (int k = 0; k < kNamesBeside; ++k) names_.push_back(files::nameBeside(kSaveName, k));
    names_.push_back(files::lockName(kSaveName));  // last: a stream's lock writes nothing anywhere
}

void OutputFiles::saveTo(const std::string& path) {
    sink_ = nullptr;
    destinations_ = {path};
    for (int k = 0; k < kNamesBeside; ++k) destinations_.push_back(files::nameBeside(path, k));
    destinations_.push_back(files::lockName(path));
}

void OutputFiles::streamTo(Sink sink) {
    sink_ = std::move(sink);
    destinations_.clear();
}

int OutputFiles::saveNameIndex(const std::string& path) const {
    if (path.find('\x01') == std::string::npos) return -1;
    for (std::size_t k = 0; k < names_.size(); ++k)
        if (path == names_[k]) return static_cast<int>(k);
    return -1;
}

std::string OutputFiles::onDisk(const std::string& path) const {
    const int k = saveNameIndex(path);
    if (k < 0) return path;
    return static_cast<std::size_t>(k) < destinations_.size() ? destinations_[k] : std::string();
}

platform::PathFacts OutputFiles::facts(const std::string& path) {
    if (saveNameIndex(path) < 0 || !sink_) return files_.facts(onDisk(path));
    platform::PathFacts none;  // a stream is a new file, and nothing lies beside it
    none.error = {FileErrorKind::FileNotFound, files_.reasonFor(FileErrorKind::FileNotFound)};
    return none;
}

std::unique_ptr<platform::OpenFile> OutputFiles::open(const std::string& path, platform::FileAccess access,
                                                      platform::FileShare share, platform::FileCreation creation,
                                                      FileError& error) {
    const int k = saveNameIndex(path);
    if (k < 0 || !sink_) return files_.open(onDisk(path), access, share, creation, error);
    if (access == platform::FileAccess::Read) {
        error = {FileErrorKind::FileNotFound, files_.reasonFor(FileErrorKind::FileNotFound)};
        return nullptr;
    }
    // The first name beside is the save's note; the saved text is made under another one.
    const bool lock = static_cast<std::size_t>(k) + 1 == names_.size();
    return std::make_unique<StreamFile>(k == 1 || lock ? nullptr : &sink_, path);
}

FileError OutputFiles::moveReplacing(const std::string& from, const std::string& to) {
    if (sink_ && saveNameIndex(from) >= 0) return {};  // the bytes have gone out already
    return files_.moveReplacing(onDisk(from), onDisk(to));
}

FileError OutputFiles::replaceKeeping(const std::string& replacement, const std::string& replaced) {
    if (sink_ && saveNameIndex(replacement) >= 0) return {};
    return files_.replaceKeeping(onDisk(replacement), onDisk(replaced));
}

FileError OutputFiles::setAttributes(const std::string& path, const platform::PathFacts& like) {
    if (sink_ && saveNameIndex(path) >= 0) return {};
    return files_.setAttributes(onDisk(path), like);
}

FileError OutputFiles::remove(const std::string& path) {
    if (sink_ && saveNameIndex(path) >= 0) return {};
    return files_.remove(onDisk(path));
}

bool OutputFiles::linkToNothing(const std::string& path, std::string& target) {
    if (sink_ && saveNameIndex(path) >= 0) return false;
    return files_.linkToNothing(onDisk(path), target);
}

}  // namespace vantrel::cli
