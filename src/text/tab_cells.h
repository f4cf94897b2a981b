// The TAB cell rule: every byte takes one cell of the fixed-pitch grid, a TAB the blanks up to the next multiple of 8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vantrel {

constexpr int kTabWidth = 8;

// The cell after a TAB that starts at cell col.
constexpr std::size_t cellAfterTab(std::size_t col) { return col + kTabWidth - col % kTabWidth; }

// The cell after bytes whose first one is at cell col of its line.
std::size_t cellAfter(std::string_view bytes, std::size_t col);
// The width in cells of a line, and the cell at which its byte b starts.
inline std::size_t cellWidth(std::string_view line) { return cellAfter(line, 0); }
inline std::size_t cellOfByte(std::string_view line, std::size_t byte) { return cellAfter(line.substr(0, byte), 0); }
// The byte of bytes (whose first one is at cell `from`) that covers cell col >= from (a TAB covers
// several cells); bytes.size() beyond the end.
std::size_t byteOfCell(std::string_view bytes, std::size_t col, std::size_t from = 0);

// Appends bytes TAB-expanded, the first of them at cell col of its line.
void appendExpandedAt(std::string& out, std::string_view bytes, std::size_t col);
// Appends line TAB-expanded, its columns counted from byte `start` of out.
inline void appendExpanded(std::string& out, std::string_view line, std::size_t start) {
    appendExpandedAt(out, line, out.size() - start);
}
// TABs shown as blanks up to the next multiple of 8 columns (counted from the line's start).
std::string expandTabs(std::string_view line);

}  // namespace vantrel
