// The whole-text form of lines: each line's bytes followed by CR LF, the last one included; no
// lines give the empty text. The editor's text and the string list's file are both this form.
#pragma once

#include <string>
#include <string_view>

#include "runtime/tdata.h"

namespace vantrel {

namespace lines_detail {
inline std::size_t sizeOf(std::string_view line) { return line.size(); }
inline std::size_t sizeOf(const TData& line) { return line.textSize(); }
template <class Put>
bool putLine(std::string_view line, Put& put) {
    return line.empty() || put(line);
}
template <class Put>
bool putLine(const TData& line, Put& put) {
    return line.forEachChunk([&](std::string_view piece) { return put(piece); });
}
}  // namespace lines_detail

// Calls put(std::string_view) with the pieces of the whole-text form of lines, in order; stops and
// returns false as soon as put does. Lines are strings or values (whose sources are read in place).
template <class Lines, class Put>
bool putLinesText(const Lines& lines, Put&& put) {
    static constexpr std::string_view kBreak = "\r\n";
    for (const auto& line : lines)
        if (!lines_detail::putLine(line, put) || !put(kBreak)) return false;
    return true;
}

// The whole-text form in one presized string.
template <class Lines>
std::string linesText(const Lines& lines) {
    std::size_t total = 0;
    for (const auto& line : lines) total += lines_detail::sizeOf(line) + 2;
    std::string out;
    out.reserve(total);
    putLinesText(lines, [&](std::string_view piece) {
        out.append(piece);
        return true;
    });
    return out;
}

}  // namespace vantrel
