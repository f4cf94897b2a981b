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

// Invariant when built: words_ holds each word of the text of 3 or more characters with the
// number of its occurrences. Edits keep it so line by line; a load only marks it stale, and the
// first question rebuilds it, so a huge load pays for the words only when completion is used.
class CompletionWords {
public:
    static constexpr std::size_t kMinWord = 3;

    void clear();
    void markStale() {
        words_.clear();
        stale_ = true;
    }
    bool stale() const { return stale_; }
    void build(const TextStore& store);

    void addLine(std::string_view line) { count(line, +1); }
    void removeLine(std::string_view line) { count(line, -1); }

    // Words that begin with prefix (not the prefix itself), in byte order, at most limit.
    std::vector<std::string> startingWith(std::string_view prefix, std::size_t limit) const;
    std::size_t size() const { return words_.size(); }
    std::uint32_t occurrences(std::string_view word) const;

private:
    void count(std::string_view line, int delta);

    std::map<std::string, std::uint32_t, std::less<>> words_;
    bool stale_ = false;
};

}  // namespace vantrel::editor
