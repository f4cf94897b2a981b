// What the command checks of names and files before it writes anything: which names point to one
// file, which names hold control characters, and the lock that serialises the updates of an index.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "game/definition_rule.h"

namespace vantrel::cli {

// What a name points to (through symbolic links), as the system tells files apart.
struct FileIdentity {
    std::uint64_t device = 0, node = 0;
    bool regular = false;  // a regular file (not a folder, device, pipe or socket)
    bool folder = false;
    std::uint64_t size = 0;
    bool operator==(const FileIdentity& o) const { return device == o.device && node == o.node; }
};

// Empty when the name points to nothing the system can tell.
std::optional<FileIdentity> identityOf(const std::string& path);

// True when the name holds a control character (a line break among them): written into an index
// such a name would make lines of its own, printed it would reach the terminal as a command.
bool holdsControlCharacters(const std::string& name);

// The name as it can be shown: control characters and DEL as \xNN.
std::string escaped(const std::string& name);

// True when the file lies directly in the root folder (of its drive), so that no folder holds it.
bool liesInTheRoot(const std::string& path);

// `folder` and `name` joined by the first of `separators` unless folder ends with one of them.
std::string joinPath(const std::string& folder, const std::string& name, const std::string& separators);

// The target folder's part before the source folder when the target ends with it
// ("Base.rte/Devices/" for "Pistol.rte/" and "Base.rte/Devices/Pistol.rte/"), else empty: an
// occurrence of the source right after it is already rewritten.
std::string keptPrefix(const std::string& source, const std::string& target);

// Why bytes with these counts are no definition, as the message ends ("holds NUL bytes, not a
// definition; left as it is"); empty for a text. A few stray control bytes are still a text.
std::string notADefinition(std::uint64_t nuls, std::uint64_t controls);
constexpr std::uint64_t kFewControlBytes = game::kFewControlBytes;

// Held from reading an index to replacing it, so that updates of one index by several runs at once
// follow each other: a lock on the folder that holds the index (on Windows a lock file beside it,
// removed when the lock goes).
class IndexLock {
public:
    IndexLock() = default;
    IndexLock(const IndexLock&) = delete;
    IndexLock& operator=(const IndexLock&) = delete;
    ~IndexLock();
    // Waits for the lock; false with the reason when it cannot be had.
    bool acquire(const std::string& indexPath, std::string& reason);

private:
#ifdef _WIN32
    void* handle_ = nullptr;
#else
    int fd_ = -1;
#endif
};

}  // namespace vantrel::cli
