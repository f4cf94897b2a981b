// The check command: every file a game folder's definitions and scripts name must be there, with
// the letter case of its name on disk.
#pragma once

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::cli {

struct CheckSummary {
    std::size_t references = 0;
    // References that name no file (or name it only in other letter case), and files that could not
    // be read at all: their references are not known to resolve.
    std::size_t unresolved = 0;
};

// Checks every .ini and .lua file under roots (module folders or single files; empty: the whole
// game folder) against the files under game, where every reference is taken from. Each finding
// goes to out as a line "file:line: Key = value: no such file" (or its letter-case hint).
CheckSummary checkReferences(const std::filesystem::path& game, const std::vector<std::filesystem::path>& roots,
                             std::FILE* out);

// The check command line (the words after "check"): 0 when every reference resolves, 1 when any
// does not (or a file could not be read), 2 for a usage error.
int runCheck(const std::string& program, const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

// A reference as a definition or script spells it.
struct Reference {
    std::size_t line = 0;  // 1-based
    std::string key;       // "FilePath"; empty for a script's string literal
    std::string value;     // the value as written, comments and surrounding blanks taken off
    // A sprite's FrameCount: 0 when the value names one plain file; N when it names a sprite of N
    // frames (its file name with 000, 001, ... before the extension; a sprite of 1 frame may also be
    // the file itself).
    std::size_t frames = 0;
};

// The references of a definition: the values of FilePath, IncludeFile and ScriptPath, and of any
// other key whose value is a module path ending in a file name with an extension. "//" comments to
// the end of the line and "/* */" comments over lines are no part of it; CopyOf names a preset.
std::vector<Reference> definitionReferences(std::string_view text);

// The same references one by one, in the order of their lines, without a list of them all; the
// reference handed over lives only for the call.
using ReferenceSink = std::function<void(const Reference&)>;
void eachDefinitionReference(std::string_view text, const ReferenceSink& sink);

// A big definition read in pieces at once: each piece begins at a line at the top level (its first
// byte no blank, outside a "/* */" comment), which ends every object before it; each is at least
// `least` bytes but the last. begin: its offset in the text; line: the number of its first line.
struct DefinitionPiece {
    std::size_t begin = 0, line = 1;
};
std::vector<DefinitionPiece> definitionPieces(std::string_view text, std::size_t least);

// The references of one piece, as eachDefinitionReference finds them in the whole text. False when
// they may differ from those: the piece went by a key of an object before it, or (last: false) a
// sprite at the top level stays open into the next piece; the text is then read in one go.
bool eachPieceReference(std::string_view piece, std::size_t firstLine, bool last, const ReferenceSink& sink);

// The module paths with a file extension in a Lua script's string literals, comments left out.
std::vector<Reference> scriptReferences(std::string_view text);

}  // namespace vantrel::cli
