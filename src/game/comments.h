// The game's comments, read as the game reads them: "//" ends a line's content anywhere, also inside
// a value; "/* */" is a comment only where blanks are skipped (before a line's key, after "=", after a
// value ended by a TAB), over lines, not nested; inside a value "/*" is part of it; an unclosed one
// hides the rest of the text.
#pragma once

#include <cstddef>
#include <string_view>

namespace vantrel::game {

// The next line of a text from `at` (LF, CR LF or a lone CR ends it); at then past its end. False at the end.
bool nextLine(std::string_view text, std::size_t& at, std::string_view& line);

// A line's content with its comments taken off, the state of a "/*" carried from line to line.
class CommentReader {
public:
    struct Content {
        std::size_t tabs = 0;    // the TABs before the content, outside comments
        std::string_view text;   // from the key to the end of the value, blanks around taken off; empty: none
        std::size_t equals = std::string_view::npos;  // where "=" is in text
        std::size_t valueAt = 0;  // where the value begins in text (after "=" and the blanks and comments after it)
    };
    Content line(std::string_view line);
    bool inBlock() const { return inBlock_; }

private:
    // Blanks and comments skipped from i; i then at the first byte of content or the line's end.
    void skip(std::string_view line, std::size_t& i, std::size_t* tabs);
    // The end of a run of content from i: the line's end, "//", or a TAB followed (after blanks) by "/*".
    std::size_t runEnd(std::string_view line, std::size_t i);
    bool inBlock_ = false;
};

}  // namespace vantrel::game
