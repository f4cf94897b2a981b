// The one reader of a definition's lines as properties: each line's key, value and depth (its TABs),
// comments taken off. An object's properties are the lines one TAB deeper than it, up to a line that
// is not.
#pragma once

#include <cstddef>
#include <string_view>

#include "game/comments.h"

namespace vantrel::game {

struct PropertyLine {
    std::size_t number = 0;  // 1-based
    std::size_t depth = 0;   // the TABs before the key
    std::string_view key;    // "FilePath"
    std::string_view value;  // what follows "=", blanks around taken off; empty without one
    bool hasEquals = false;
};

class BlockReader {
public:
    explicit BlockReader(std::string_view text, std::size_t firstLine = 1) : text_(text), line_(firstLine - 1) {}
    // The next line with content; false at the end of the text.
    bool next(PropertyLine& out);

private:
    std::string_view text_;
    std::size_t at_ = 0, line_ = 0;
    CommentReader comments_;
};

// Blanks (and a CR) off both ends.
std::string_view trimmed(std::string_view s);

}  // namespace vantrel::game
