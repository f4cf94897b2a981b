// Properties by TAB indentation, over the one comment reader.
#include "game/blocks.h"

namespace vantrel::game {

// Turns a definition's text into numbered key and value lines, with one CommentReader kept across
// calls so that a block comment opened on one line still hides the lines after it.
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

bool BlockReader::next(PropertyLine& out) {
    std::string_view line;
    while (nextLine(text_, at_, line)) {
        ++line_;
        const CommentReader::Content c = comments_.line(line);
        // A blank or comment-only line gives no property, but it has been counted already, so the
        // numbers stay those of the text.
        if (c.text.empty()) continue;
        out.number = line_;
        out.depth = c.tabs;
        out.hasEquals = c.equals != std::string_view::npos;
        if (out.hasEquals) {
            out.key = trimmed(c.text.substr(0, c.equals));
            out.value = trimmed(c.text.substr(c.valueAt));
        } else {
            out.key = c.text;
            out.value = {};
        }
        return true;
    }
    return false;
}

}  // namespace vantrel::game
