// The file policies over the seam's primitives: how a file is read whole, how a save replaces a
// file without ever leaving it half written, and where a system program is taken from.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace vantrel::files {

// True for a name the system takes for a device rather than a file, wherever it stands and with any
// extension: nul, con, aux, prn, com1 to com9, lpt1 to lpt9 (conin$ and conout$ too), and every path
// in the device namespace (\\.\...).
bool namesDevice(const std::string& path);

// The whole content of an existing disk file. A missing path, a folder and a device are NotAFile
// (nothing to load, nothing to say); a file larger than maxBytes is TooLarge and not read at all.
platform::FileReadResult readWholeFile(platform::FileSystem& fs, const std::string& path, std::uint64_t maxBytes);

using PieceWriter = std::function<bool(std::string_view piece)>;  // false: stop, the write failed

// Puts new content in path's place in one step: the pieces `produce` hands to its writer go, in
// order, into a new file beside path, which is flushed and then put in path's place. An existing path
// must be a writable file that nobody else holds (a file held for a moment is waited for). On any
// failure, or when `produce` returns false, path is left as it was and the new file is removed.
// A save keeps what the old file was: through a symbolic link it writes the file the link points to
// (the link stays a link); an existing file keeps its attributes (and, where the system keeps them,
// its creation time and security); a file with more than one name (hard links) is written in place,
// its old bytes first copied into a backup beside it, put back if the write fails and removed after.
// A path that names a device changes nothing and says so (namesDevice in the result).
platform::FileWriteResult saveFile(platform::FileSystem& fs, const std::string& path,
                                   const std::function<bool(const PieceWriter&)>& produce);
platform::FileWriteResult saveFile(platform::FileSystem& fs, const std::string& path, std::string_view bytes);

// What the usual message box says of a save that failed.
std::string cannotSaveMessage(const std::string& path, const platform::FileWriteResult& result);

// The name of the k-th candidate for a file made beside `path` while it is replaced: named after
// path's file, never longer than it (so it fits wherever path fits), and never path itself. Empty
// when there is no k-th candidate.
std::string nameBeside(const std::string& path, int k);

// The file of a program taken only from the system's own folders (never from the current folder,
// which follows the dialogs into downloaded items' folders, the program's folder or PATH); empty
// when it is not there or the name holds a folder of its own.
std::string findSystemProgram(platform::FileSystem& fs, const std::string& programName);

// How many times, and how long apart, a file held by another program is asked for before the
// save gives up: half a second in all, long enough for a scanner or an indexer.
constexpr int kHeldFileAttempts = 10;
constexpr int kHeldFilePauseMs = 50;

}  // namespace vantrel::files
