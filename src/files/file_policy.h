// The file policies over the seam's primitives: how a file is read whole, how a save replaces a
// file without ever leaving it half written, and where a system program is taken from.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "files/file_steps.h"
#include "files/save_lock.h"
#include "files/stopped_saves.h"

namespace vantrel::files {

// True for a name the system takes for a device rather than a file, wherever it stands and with any
// extension: nul, con, aux, prn, com1 to com9, lpt1 to lpt9 (conin$ and conout$ too), and every path
// in the device namespace (\\.\...).
bool namesDevice(const std::string& path);

// True for a name that a load cannot take and that is no device: nothing is there (no file, no folder
// on the way) or it is a folder.
bool namesNoFile(platform::FileSystem& fs, const std::string& path);

// The whole content of an existing disk file. A missing path, a folder and a device are NotAFile
// (nothing to load, nothing to say); a file larger than maxBytes is TooLarge and not read at all.
// What a stopped save of the file left beside it is put right first.
platform::FileReadResult readWholeFile(platform::FileSystem& fs, const std::string& path, std::uint64_t maxBytes);

using PieceWriter = std::function<bool(std::string_view piece)>;  // false: stop, the write failed

// Puts new content in path's place in one step: the pieces `produce` hands to its writer go, in
// order, into a new file beside path, which is flushed and then put in path's place. An existing path
// must be a writable file that nobody else holds (a file held for a moment is waited for). On any
// failure, or when `produce` returns false, path is left as it was and the new file is removed.
// A save keeps what the old file was: through a symbolic link it writes the file the link points to
// (the link stays a link); an existing file keeps its attributes (and, where the system keeps them,
// its creation time and security); a file with more than one name (hard links) is written in place:
// its new bytes are made beside it first, its old bytes copied into a backup beside it, then the new
// ones copied over it; the old ones are put back if that fails, and the files beside are removed after.
// The files beside are marked as the save's own (stopped_saves.h): what a save stopped by force left
// is put right by the next save or read of the file. A request to stop the program (a signal) that
// comes during the save makes it give up and put everything back before the request is carried out.
// One save of a file at a time (save_lock.h): a save that finds another one of the same file at work
// waits for it a few seconds, then gives up and says why.
// A path that names a device changes nothing and says so (namesDevice in the result); a symbolic
// link to nothing is refused (linkToNothing).
platform::FileWriteResult saveFile(platform::FileSystem& fs, const std::string& path,
                                   const std::function<bool(const PieceWriter&)>& produce);
platform::FileWriteResult saveFile(platform::FileSystem& fs, const std::string& path, std::string_view bytes);

// What the usual message box says of a save that failed.
std::string cannotSaveMessage(const std::string& path, const platform::FileWriteResult& result);

// The file of a program taken only from the system's own folders (never from the current folder,
// which follows the dialogs into downloaded items' folders, the program's folder or PATH); empty
// when it is not there or the name holds a folder of its own.
std::string findSystemProgram(platform::FileSystem& fs, const std::string& programName, char separator = '\\');

}  // namespace vantrel::files
