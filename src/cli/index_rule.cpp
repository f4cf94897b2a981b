// The index rule.
#include "cli/index_rule.h"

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
    // A CR that is the last byte of the index counts as a lone CR.
    return at + 1 < index.size() && index[at + 1] == '\n' ? std::string_view("\r\n") : std::string_view("\r");
}

bool hasLine(std::string_view index, std::string_view line) {
    const std::string_view wanted = withoutTrailingBlanks(line);
    std::size_t p = 0;
    while (p < index.size()) {
        std::size_t end = index.find_first_of("\r\n", p);
        if (end == std::string_view::npos) end = index.size();
        if (withoutTrailingBlanks(index.substr(p, end - p)) == wanted) return true;
        // When the last line has no line end, end is the index's size: the comparison is then with
        // an empty rest, and p moves past the size, which ends the loop.
        p = end + (index.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    return false;
}

bool appendLine(std::string& index, std::string_view line) {
    if (hasLine(index, line)) return false;
    // Taken before anything is appended; it views a literal, not the index, so it stays valid when
    // the string grows.
    const std::string_view end = lineEndOf(index);
    if (!index.empty() && index.back() != '\n' && index.back() != '\r') index += end;
    index += line;
    index += end;
    return true;
}

}  // namespace vantrel::cli
