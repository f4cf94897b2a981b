// The index rule.
#include "cli/index_rule.h"

#include "game/comments.h"

namespace vantrel::cli {

namespace {

std::string_view withoutTrailingBlanks(std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

}  // namespace

std::string_view lineEndOf(std::string_view index) {
    const std::size_t at = index.find_first_of("\r\n");
    if (at == std::string_view::npos) return "\r\n";
    if (index[at] == '\n') return "\n";
    // A CR that is the last byte counts as a lone CR.
    return at + 1 < index.size() && index[at + 1] == '\n' ? std::string_view("\r\n") : std::string_view("\r");
}

bool hasLine(std::string_view index, std::string_view line) {
    const std::string_view wanted = withoutTrailingBlanks(line);
    // A line inside a "/* */" comment is no line of the index: the game never reads it.
    game::CommentReader comments;
    std::size_t p = 0;
    for (std::string_view l; game::nextLine(index, p, l);) {
        // Taken before comments.line() moves the state on: what counts is whether the line begins
        // inside a comment. A line that opens a block is still compared; the one that closes it is
        // not.
        const bool hidden = comments.inBlock();
        comments.line(l);
        if (!hidden && withoutTrailingBlanks(l) == wanted) return true;
    }
    return false;
}

bool appendLine(std::string& index, std::string_view line) {
    if (hasLine(index, line)) return false;
    // Chosen before anything is appended, so the index's existing style decides.
    const std::string_view end = lineEndOf(index);
    // Without this the new line would run on from the last one: "A\nB" with "C" becomes
    // "A\nB\nC\n". An empty index needs no closing and becomes "C\r\n".
    if (!index.empty() && index.back() != '\n' && index.back() != '\r') index += end;
    index += line;
    index += end;
    return true;
}

}  // namespace vantrel::cli
