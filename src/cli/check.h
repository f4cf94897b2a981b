// The check command: the game read as the game reads it (load order, includes, blocks, presets), and
// every file, include, preset and module its definitions and scripts name looked up.
#pragma once

#include "cli/options.h"

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace vantrel::cli {

struct CheckSummary {
    std::size_t files = 0;       // definitions and scripts read
    std::size_t references = 0;  // files, includes and modules named
    std::size_t presets = 0;     // CopyOf lines
    // References and presets that do not resolve, and files that could not be read at all.
    std::size_t unresolved = 0;
    std::size_t unreadable = 0;  // of unresolved: the files and folders that could not be read
};

// Checks the definitions and scripts under roots (module folders or single files inside the game
// folder; empty: the whole game) in the game as it loads. Each finding goes to out as a line
// "file:line: Key = value: reason".
CheckSummary checkReferences(const std::filesystem::path& game, const std::vector<std::filesystem::path>& roots,
                             std::FILE* out, platform::FileSystem& fs);

// The summary's last line: "3 files, 6 references, 2 presets: all resolve".
std::string summaryLine(const CheckSummary& s);

// The check command, its words read by the command line's one grammar: 0 when every reference
// resolves, 1 when any does not (or a file could not be read).
int runCheck(const CheckOptions& options, std::FILE* out, platform::FileSystem& fs);

// A reference as a definition or script spells it.
struct Reference {
    std::size_t line = 0;  // 1-based
    std::string key;       // "FilePath"; empty for a script's string literal
    std::string value;     // the value as written, comments and surrounding blanks taken off
    // 0 when the value names one file; N when it names N frames (its file name with 000, 001, ...
    // before the extension; one frame may also be the file itself).
    std::size_t frames = 0;
};

// The file references of a definition read alone, as the game's reader finds them, in line order.
std::vector<Reference> definitionReferences(std::string_view text);
using ReferenceSink = std::function<void(const Reference&)>;
void eachDefinitionReference(std::string_view text, const ReferenceSink& sink);

// The module paths with a file extension in a Lua script's string literals, comments left out.
std::vector<Reference> scriptReferences(std::string_view text);

}  // namespace vantrel::cli
