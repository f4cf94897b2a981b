// The completion words: every word of 3 or more characters in the text, kept with its count.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "editor/text_store.h"

namespace vantrel::editor {

// Word characters: ASCII letters and digits, "_" and every byte from 128 on.
inline bool isWordByte(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 128;
}

// Invariant: words_ holds each word of 3 or more characters of the text's lines [0, counted_) and
// of the first offset_ bytes of line counted_, with the number of its occurrences; when not stale, counted_ covers every line. Edits keep it so line
// by line; a load (or a change too large to follow) makes it stale, and it is counted again a
// slice at a time (buildSome), so that no keystroke waits for a whole huge text.
class CompletionWords {
public:
    static constexpr std::size_t kMinWord = 3;

    void clear();
    void markStale();
    bool stale() const { return stale_; }
    // True while line `line` is counted only in part (its first bytes), during a count a slice at a time.
    bool countedInPart(std::size_t line) const { return stale_ && offset_ && line == counted_; }
    // Counts the next lines of the text, about `budget` bytes of them; true once all are counted.
    bool buildSome(const TextStore& store, std::size_t budget);
    void build(const TextStore& store) { buildSome(store, SIZE_MAX); }

    // Where one line changed, in cells: [from, removedTo) of the line before became [from, insertedTo) of
    // the line after, and the cells around are the same text, one of the two maybe with its TABs expanded.
    struct ChangedCells {
        std::size_t from, removedTo, insertedTo;
    };
    // Lines [first, first + removed) of the text were replaced by `added` lines: removedLine(k) and
    // addedLine(k) give their texts; `changed` says where, when one line became one.
    template <class Removed, class Added>
    void linesReplaced(std::size_t first, std::size_t removed, Removed&& removedLine, std::size_t added,
                       Added&& addedLine, const ChangedCells* changed = nullptr);

    // A character is about to be typed into line `line` at byte `at`: the word touching the place
    // goes from `before` to `after`.
    void typedInto(std::size_t line, std::size_t at, std::string_view before, std::string_view after);

    // Words that begin with prefix (not the prefix itself), in byte order, at most limit.
    std::vector<std::string> startingWith(std::string_view prefix, std::size_t limit) const;
    std::size_t size() const { return words_.size(); }
    std::uint32_t occurrences(std::string_view word) const;

private:
    static constexpr std::size_t kTallied = 64u << 10;  // a text at least this long is tallied first
    void count(std::string_view line, int delta);
    // One line rewritten: only the words around the bytes that differ change their counts.
    void lineChanged(std::string_view before, std::string_view after);
    // The same where the change is known: only the words touching it change, however long the line
    // and whether or not its TABs were expanded.
    void lineChanged(std::string_view before, std::string_view after, const ChangedCells& changed);
    // Counts the words of bytes [b0, b1) of before out and those of [a0, a1) of after in, each range
    // first widened to the whole words it touches.
    void wordsChanged(std::string_view before, std::size_t b0, std::size_t b1, std::string_view after,
                      std::size_t a0, std::size_t a1);

    std::map<std::string, std::uint32_t, std::less<>> words_;
    std::size_t counted_ = 0;  // lines counted from the top while stale
    std::size_t offset_ = 0;   // and the bytes of line counted_ counted, up to a non-word byte
    bool stale_ = false;
};

template <class Removed, class Added>
void CompletionWords::linesReplaced(std::size_t first, std::size_t removed, Removed&& removedLine, std::size_t added,
                                    Added&& addedLine, const ChangedCells* changed) {
    if (!stale_) counted_ = SIZE_MAX;
    if (offset_ && first <= counted_ && counted_ < first + removed) {
        count(removedLine(counted_ - first).substr(0, offset_), -1);  // the line counted in part goes
        offset_ = 0;
    }
    if (first >= counted_) return;  // lines not counted yet: they are counted as they then are
    if (removed == 1 && added == 1)
        return changed ? lineChanged(removedLine(0), addedLine(0), *changed) : lineChanged(removedLine(0), addedLine(0));
    // The counted lines among those removed go out; the added ones count at once.
    for (std::size_t k = 0; k < removed && first + k < counted_; ++k) count(removedLine(k), -1);
    for (std::size_t k = 0; k < added; ++k) count(addedLine(k), +1);
    if (stale_) counted_ = counted_ <= first + removed ? first + added : counted_ + added - removed;
}

}  // namespace vantrel::editor
