// One definition or script of a moved module rewritten into its copy: the occurrences of the module's
// folder rewritten by the keep-the-tail rule, streamed in parts, so that memory stays small beside the
// largest file. Safe to run on several threads at once, each on files of its own.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace vantrel::cli {

struct RewriteRule {
    std::string search, replacement, keep;  // "Pistol.rte/", "Base.rte/Devices/Pistol.rte/", "Base.rte/Devices/"
    // The file system ignores letter case: occurrences in other letter case are rewritten too.
    bool namesIgnoreCase = false;
};

struct RewriteOutcome {
    bool ok = false;
    bool rewritten = false;         // false: a file with NUL bytes, copied as it is
    std::vector<std::string> said;  // lines for standard output, in order
    std::string what, why;          // when not ok: the file and what went wrong
};

// `from` rewritten into the new file `to` (which must not exist).
RewriteOutcome rewriteModuleFile(platform::FileSystem& fs, const std::filesystem::path& from,
                                 const std::filesystem::path& to, const RewriteRule& rule);

}  // namespace vantrel::cli
