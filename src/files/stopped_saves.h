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

}  // namespace vantrel::files

namespace vantrel::files::marks {

// The first bytes of the backup of a file rewritten in place: what it is, the file's name and how
// many old bytes follow. A backup shorter than that was never complete.
std::string backupHeader(std::string_view target, std::uint64_t size);

// The whole text of the note an ordinary save keeps beside the file while its new file is made:
// the file's name and the new file's name.
std::string noteText(std::string_view target, std::string_view newFile);

struct PutRight {
    bool restored = false;  // the file got its old bytes back from a backup
    platform::FileError error;  // a complete backup is there but could not be written back
};

// Puts right what stopped saves left beside `target` (a file's own path, links resolved): a note's
// new file and the note are removed, silently; a complete backup is written back into the file and
// removed, and the notice names `shown`; an incomplete one (the file was not touched yet) is removed,
// and so is an empty file (a note or a backup stopped before its first line).
// A backup that cannot be written back stays, and the error says why.
PutRight putRightBeside(platform::FileSystem& fs, const std::string& target, const std::string& shown);

}  // namespace vantrel::files::marks
