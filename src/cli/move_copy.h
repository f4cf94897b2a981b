// One file of a move copied as cp copies it: the kernel moves the bytes, the copy keeps the file's
// permission bits and times, and a failure says what the system said (a full disk as such).
#pragma once

#include <filesystem>
#include <system_error>

namespace vantrel::cli {

// Copies `from` to the new file `to` (which must not exist). On failure ec holds the reason and a
// half-written `to` may be left for the caller to remove with the rest of its copy.
void copyFileKeepingTime(const std::filesystem::path& from, const std::filesystem::path& to, std::error_code& ec);

}  // namespace vantrel::cli
