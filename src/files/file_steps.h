// The steps the save and read policies are made of: opening a file nobody else holds, writing pieces
// gathered into large writes, copying a file, and a file made beside a target that goes again unless kept.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace vantrel::files {

// The name of the k-th candidate for a file made beside `path` while it is replaced: named after
// path's file with its last characters replaced by "~" or "~N", never longer than it (so it fits
// wherever path fits) unless the name is shorter than the mark, and never path itself. Empty when
// path names no file (it ends in a separator).
std::string nameBeside(const std::string& path, int k);
// The first `count` of them at once (fewer only where the rule runs out).
std::vector<std::string> namesBeside(const std::string& path, int count);

// How many times, and how long apart, a file held by another program is asked for before the
// save gives up: half a second in all, long enough for a scanner or an indexer.
constexpr int kHeldFileAttempts = 10;
constexpr int kHeldFilePauseMs = 50;

}  // namespace vantrel::files

namespace vantrel::files::steps {

using PieceWriter = std::function<bool(std::string_view piece)>;  // false: stop, the write failed
using Producer = std::function<bool(const PieceWriter&)>;

// Names tried for a file beside the target before the save gives up (somebody's own files may hold
// some), and looked at by every load for what a stopped save left.
constexpr int kNamesBeside = 16;

// Does `step` again while it fails because another program holds the file for a moment (a scanner,
// an indexer), up to half a second in all.
platform::FileError whileHeld(platform::FileSystem& fs, const std::function<platform::FileError()>& step);

// An existing file opened for writing without sharing, waited for while it is held.
std::unique_ptr<platform::OpenFile> openUnshared(platform::FileSystem& fs, const std::string& path,
                                                 platform::FileError& error);

// Whether a long write gives way to a request to stop the program: the forward steps of a save do,
// the steps that put a file back never do.
enum class Stops { GiveWay, Ignore };

// Writes everything `produce` hands over into the open file; the first failure stops it. Small
// pieces (a rewritten text comes as runs of a line or two) are gathered into writes of up to 1 MB:
// a system call per piece would cost more than the rest of the save.
platform::FileError writeAll(platform::FileSystem& fs, platform::OpenFile& out, const Producer& produce,
                             bool& produced, Stops stops);

// Writes the pieces, then cuts, flushes and closes; a producer that gives up is a failure without a reason.
platform::FileError fill(platform::FileSystem& fs, platform::OpenFile& out, const Producer& produce, Stops stops);

// `head`, then the content of `from` after its first `skip` bytes, into the open file `into`, which is
// then cut, flushed and closed.
platform::FileError copyWhole(platform::FileSystem& fs, const std::string& from, platform::OpenFile& into,
                              Stops stops, std::uint64_t skip = 0, std::string_view head = {});

// The error a save that gave way to a request to stop ends with.
platform::FileError stopped();

// A file made beside the target while it is replaced, with its open handle. It is removed again when
// this goes, unless the save kept it: after every failure, and when an exception (memory running out
// in the producer) passes through on its way to the caller.
class MadeFile {
public:
    explicit MadeFile(platform::FileSystem& fs) : fs_(fs) {}
    ~MadeFile();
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
bool createBeside(platform::FileSystem& fs, const std::string& path, MadeFile& made, platform::FileError& error);
// A new file of exactly this name; fails with AlreadyExists when the name is taken.
bool createNamed(platform::FileSystem& fs, std::string name, MadeFile& made, platform::FileError& error);

// The first name of nameBeside(path, k), k >= from, that nothing holds; empty when none is free.
std::string freeNameBeside(platform::FileSystem& fs, const std::string& path, int from, int& k);

// The part of a path after its last folder separator.
std::string_view fileNameOf(std::string_view path);

}  // namespace vantrel::files::steps
