// The text being edited and what follows each of its changes: the completion words and the bookmarks.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "editor/completion.h"
#include "editor/text_store.h"

namespace vantrel::editor {

// A place in the text: a line and a column in cells of its TAB-expanded form.
struct Pos {
    std::size_t line = 0, col = 0;
    auto operator<=>(const Pos&) const = default;
};

// Invariant: the completion words (when not stale) count the words of exactly the store's lines,
// and each bookmark names a line of the text, or line 0 of an empty one.
class Document {
public:
    using Bookmarks = std::array<std::optional<std::size_t>, 10>;

    // The result of a replace: where the inserted text ends, and the lines it replaced.
    struct Change {
        Pos end;
        std::size_t originalLines = 0;  // 0 when the text had no lines
        TextStore::LineBlock old;
    };

    void load(std::string bytes, bool completion);
    void load(platform::ByteBuffer bytes, bool completion);  // a file as it was read, kept as it is
    void clear();

    const TextStore& store() const { return store_; }
    std::size_t lineCount() const { return store_.lineCount(); }
    CompletionWords& words() { return words_; }
    const CompletionWords& words() const { return words_; }
    Bookmarks& bookmarks() { return bookmarks_; }
    const Bookmarks& bookmarks() const { return bookmarks_; }

    std::size_t width(std::size_t line) const;
    Pos clamp(Pos p) const;
    Pos endOfText() const;
    // Cells [c0, c1) of a line's TAB-expanded form, without expanding the rest of it.
    std::string cells(std::size_t line, std::size_t c0, std::size_t c1 = SIZE_MAX) const;
    void appendCells(std::string& out, std::size_t line, std::size_t c0, std::size_t c1 = SIZE_MAX) const;

    // Replaces the text between a and b (a <= b, both inside the text) by the pieces, each break
    // between them of the text's kind; the lines written show and hold their TABs as blanks.
    Change replace(Pos a, Pos b, std::vector<std::string> pieces);
    // The same for a large text cut at CR, CR LF and LF: it is copied once, and its lines are slices and
    // pieces of that copy.
    Change replaceWithText(Pos a, Pos b, std::string_view text);
    // Types one character (not a TAB) into an edited line where it stands, at a column inside it;
    // returns the place after it. Only for a line whose text as it is now no undo step needs.
    Pos typeInto(Pos at, char c);
    // Puts the block's lines in place of lines [first, first + count) and returns those (undo, redo);
    // without the memory for it, the text and the block stay as they were (std::bad_alloc). `changed`
    // says where one line changed, when one becomes one: its words are then followed around that place only.
    TextStore::LineBlock exchange(std::size_t first, std::size_t count, TextStore::LineBlock&& in,
                                  const CompletionWords::ChangedCells* changed = nullptr);
    void drop(TextStore::LineBlock& block) { store_.dropLines(block); }

    // The text as an edit control gives it to outside readers: the joined text's first bytes (zero-terminated),
    // the offset in it where a line starts (SIZE_MAX beyond the text), the line an offset lies in, and a
    // line's stored form.
    std::size_t copyText(char* out, std::size_t capacity) const;
    std::size_t offsetOfLine(std::size_t line) const;
    std::size_t lineOfOffset(std::size_t index) const;
    std::size_t lineSize(std::size_t line) const { return line < store_.lineCount() ? store_.lineSize(line) : 0; }
    std::size_t copyLine(std::size_t line, char* out, std::size_t capacity) const;

private:
    void adopt(TextStore fresh, bool completion);
    // A line's width, remembered for the last lines asked about: the caret's line is asked about
    // several times per keystroke, and a loaded one may be very long.
    struct LineFacts {
        std::uint64_t key = ~0ull;
        std::size_t width = 0;
    };
    const LineFacts& facts(std::size_t line) const;

    void moveBookmarks(std::size_t first, std::size_t count, std::size_t added);
    // Puts lines just made into the text; they are freed again when that fails.
    TextStore::LineBlock put(std::size_t first, std::size_t count, TextStore::LineBlock made,
                             const CompletionWords::ChangedCells& changed);
    // Keeps the completion words in step with lines [first, first + added) that replaced the block's;
    // false when that would take too much reading (the words are then counted again).
    bool followWords(std::size_t first, const TextStore::LineBlock& out, std::size_t added,
                     const CompletionWords::ChangedCells* changed);
    // The cells of a line around cells [from, to), out to whole words: the window, and the cell it starts at.
    std::string wordWindow(std::size_t width, std::size_t from, std::size_t to, std::size_t& base,
                           const std::function<void(std::string&, std::size_t, std::size_t)>& cellsOf) const;

    TextStore store_;
    CompletionWords words_;
    Bookmarks bookmarks_{};
    mutable std::array<LineFacts, 2> facts_{};
    mutable std::size_t nextFacts_ = 0;
};

}  // namespace vantrel::editor
