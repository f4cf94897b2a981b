// The editor's text: lines of 8-bit bytes in one loaded buffer plus a line index, edited lines kept apart.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::editor {

constexpr int kTabWidth = 8;

// Cuts a whole text into lines: a break is CR or CR LF, a lone LF stays in its line, a final
// break starts no extra line, a NUL at a line start ends the text and a NUL inside a line ends
// that line's content. Calls onLine(start, length) for each line, in order, offsets into text.
// Returns true when the text is already in its canonical whole form: every break CR LF, the
// last line followed by one, no NUL anywhere.
template <class OnLine>
bool cutIntoLines(const char* text, std::size_t size, OnLine&& onLine) {
    bool canonical = true;
    std::size_t p = 0;
    const void* z = std::memchr(text, 0, size);
    std::size_t nul = z ? static_cast<std::size_t>(static_cast<const char*>(z) - text) : size;
    while (p < size) {
        if (p == nul) return false;
        const void* c = std::memchr(text + p, '\r', size - p);
        std::size_t cr = c ? static_cast<std::size_t>(static_cast<const char*>(c) - text) : size;
        std::size_t end = cr;
        if (nul < cr) {
            end = nul;
            canonical = false;
        }
        onLine(p, end - p);
        if (cr == size) return false;  // the last line has no break
        p = cr + 1;
        if (p < size && text[p] == '\n')
            ++p;
        else
            canonical = false;
        if (nul < p) {
            const void* n2 = std::memchr(text + p, 0, size - p);
            nul = n2 ? static_cast<std::size_t>(static_cast<const char*>(n2) - text) : size;
        }
    }
    return canonical;
}

// The same rule for a small text, as strings.
std::vector<std::string> textToLines(std::string_view text);
// Each line followed by CR LF; no lines give the empty string.
std::string linesToText(const std::vector<std::string>& lines);

// TABs shown as blanks up to the next multiple of 8 columns.
std::string expandTabs(std::string_view line);
// The width in cells of a line, and the cell at which its byte b starts.
std::size_t cellWidth(std::string_view line);
std::size_t cellOfByte(std::string_view line, std::size_t byte);
// The byte that covers cell col (a TAB covers several cells); line.size() beyond the end.
std::size_t byteOfCell(std::string_view line, std::size_t col);

// Invariant: line i is either a slice of buffer_ (untouched since the load, TABs kept) or an
// owned string kept apart (written by an edit). The index is a gap buffer of 8-byte records, so
// an edit in the middle of a million lines moves no records once the gap is there.
class TextStore {
public:
    // Replaces all lines by the lines of bytes, without copying them.
    void load(std::string bytes);
    void clear();

    std::size_t lineCount() const { return count_; }
    std::string_view line(std::size_t i) const;
    // Identity of a line's stored content, for caches: changes whenever the line's text does.
    std::uint64_t lineKey(std::size_t i) const;
    // True when line i is a slice of the loaded bytes (never edited).
    bool isLoaded(std::size_t i) const { return (rec(i) & kApart) == 0; }

    // Replaces lines [first, first + count) by the given lines (stored as given, owned).
    void replaceLines(std::size_t first, std::size_t count, const std::vector<std::string>& lines);
    void setLine(std::size_t i, std::string text);

    // Each line followed by CR LF, in one pass into a presized string.
    std::string join() const;
    // The size of join() and its first bytes, without building it: outside readers of a huge text
    // ask for its length and a part of it.
    std::size_t joinedSize() const;
    std::size_t copyJoined(char* out, std::size_t max) const;
    // The width in cells of the longest line (in bytes) seen since the load; it never shrinks
    // on deletion, and a shorter line with many TABs may be wider. Good enough for a scroll range.
    std::size_t widestLine() const { return widest_; }

private:
    static constexpr std::uint64_t kApart = 1ull << 63;
    static constexpr int kStartBits = 40;
    static constexpr std::uint64_t kMaxStart = (1ull << kStartBits) - 1;
    static constexpr std::uint64_t kMaxLength = (1ull << 23) - 1;

    struct Apart {
        std::string text;           // the owned text when owned
        std::uint64_t start = 0, length = 0;  // a slice of the buffer when not owned
        bool owned = false;
        std::uint32_t serial = 0;
    };

    std::uint64_t rec(std::size_t i) const { return recs_[i < gapStart_ ? i : i + gapLength_]; }
    std::uint64_t& rec(std::size_t i) { return recs_[i < gapStart_ ? i : i + gapLength_]; }
    std::uint64_t sliceRecord(std::uint64_t start, std::uint64_t length);
    std::uint32_t newApart();
    void release(std::uint64_t r);
    void moveGap(std::size_t pos);
    void growGap(std::size_t need);

    std::string buffer_;
    std::vector<std::uint64_t> recs_;
    std::size_t count_ = 0, gapStart_ = 0, gapLength_ = 0;
    std::vector<Apart> apart_;
    std::vector<std::uint32_t> freeApart_;
    std::uint32_t serial_ = 0;
    bool pristine_ = true;  // no edit since a load whose bytes were canonical
    std::size_t widest_ = 0;
};

}  // namespace vantrel::editor
