// The module index's include lines: appending one unless the index already has it.
#pragma once

#include <string>
#include <string_view>

namespace vantrel::cli {

// The index's own line end: that of its first line break (CR LF, LF or a lone CR); CR LF when it
// has none.
std::string_view lineEndOf(std::string_view index);

// True when a line of the index equals `line`, both without their trailing blanks (spaces and
// TABs) and line ends. Lines end at CR LF, LF or a lone CR.
bool hasLine(std::string_view index, std::string_view line);

// Appends `line` in the index's own line-end style (closing a last line that has no line end
// first) unless hasLine; true when it appended.
bool appendLine(std::string& index, std::string_view line);

}  // namespace vantrel::cli
