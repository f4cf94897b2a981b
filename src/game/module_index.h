// A module's index as a move reads it: its include lines in order, and what makes an index one that
// must not be taken over (text the game cannot read, names with control bytes).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vantrel::game {

// The IncludeFile values of an index text at any depth, comments taken off as the game takes them.
std::vector<std::string> includeValues(std::string_view text);

struct IndexIncludes {
    std::vector<std::string> values;
    std::string problem;  // why the index is refused ("is UTF-16 text ..."); empty: none
};
// The values, or the reason the index cannot be taken over: UTF-16 or UTF-8 with a byte-order mark,
// no text at all, a value holding a control byte.
IndexIncludes readIndexIncludes(std::string_view text);

}  // namespace vantrel::game
