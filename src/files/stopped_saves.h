// What a save leaves beside its file while it works, marked so that the next save or load can tell
// what a save stopped by force (killed, the power gone) left from anybody else's files, and put it right.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace vantrel::files {

// Where the policies tell what they did on their own, such as a file put back from the copy a
// stopped save left: the window shows it in its usual box, the command line on standard error.
// Nothing is told while it is unset.
void setNotices(std::function<void(const std::string&)> tell);
// What is told of a file put back from the copy a stopped save left.
std::string restoredMessage(const std::string& path);
// What is told of a file that is not as a stopped save left it (somebody wrote it since): it stays as it
// is, and the bytes it had before that save are kept in `keptIn`.
std::string changedSinceMessage(const std::string& path, const std::string& keptIn);
// What is told of a read-only file a stopped save left half written: it is not written; its old bytes
// are kept in `keptIn`.
std::string readOnlyKeptMessage(const std::string& path, const std::string& keptIn);

}  // namespace vantrel::files

namespace vantrel::files::marks {

// The first bytes of the backup of a file rewritten in place: what it is, the file's name, how many
// old bytes follow and the name of the new file beside whose bytes go into the file. A backup shorter
// than that was never complete.
std::string backupHeader(std::string_view target, std::uint64_t size, std::string_view newFile);

// The whole text of the note an ordinary save keeps beside the file while its new file is made:
// the file's name and the new file's name.
std::string noteText(std::string_view target, std::string_view newFile);

struct PutRight {
    bool restored = false;  // the file got its old bytes back from a backup
    platform::FileError error;  // a complete backup is there but could not be written back
};

// The name the old bytes of target are kept under when they cannot go back into it: the k-th (k from 0),
// beside it, saying what it holds.
std::string keptName(const std::string& target, int k);

// True when anything stands where a save of target puts its files (its lock among them).
bool anythingBeside(platform::FileSystem& fs, const std::string& target);

// Puts right what stopped saves of `target` (a file's own path, links resolved) left beside it, at every
// name a save may have used, and only files whose mark names target's file:
// - a complete backup is compared with the file: the file as the save left it (the old bytes with the
//   start of the new ones over them) gets the old bytes back and the notice names `shown`; a file that
//   holds the old bytes or the new ones whole needs nothing; a file changed since (or one that is
//   read-only) stays as it is, the old bytes go to keptName beside it and the notice says where;
// - an incomplete backup (the file was not touched yet) is removed, and so are a note and its new file;
// - an empty file is somebody's, unless a note names it as its new file.
// A backup that cannot be written back or removed stays, and the error says why.
PutRight putRightBeside(platform::FileSystem& fs, const std::string& target, const std::string& shown);

}  // namespace vantrel::files::marks
