// Building the completion words and keeping them in step with edits.
#include "editor/completion.h"

#include <algorithm>
#include <unordered_map>

namespace vantrel::editor {

namespace {

// Calls f(word) for each word of at least kMinWord bytes in line.
template <class F>
void forEachWord(std::string_view line, F&& f) {
    std::size_t i = 0, n = line.size();
    while (i < n) {
        while (i < n && !isWordByte(static_cast<unsigned char>(line[i]))) ++i;
        std::size_t s = i;
        while (i < n && isWordByte(static_cast<unsigned char>(line[i]))) ++i;
        if (i - s >= CompletionWords::kMinWord) f(line.substr(s, i - s));
    }
}

}  // namespace

void CompletionWords::clear() {
    words_.clear();
    stale_ = false;
}

void CompletionWords::build(const TextStore& store) {
    // Count into a hash table of views into the text first, then fill the ordered map from the
    // sorted result in one go: far cheaper than a tree insertion per word of a large text.
    std::unordered_map<std::string_view, std::uint32_t> counts;
    for (std::size_t i = 0; i < store.lineCount(); ++i)
        forEachWord(store.line(i), [&](std::string_view w) { ++counts[w]; });
    std::vector<std::pair<std::string_view, std::uint32_t>> sorted(counts.begin(), counts.end());
    std::sort(sorted.begin(), sorted.end());
    words_.clear();
    for (const auto& [w, c] : sorted) words_.emplace_hint(words_.end(), std::string(w), c);
    stale_ = false;
}

void CompletionWords::count(std::string_view line, int delta) {
    if (stale_) return;
    forEachWord(line, [&](std::string_view w) {
        auto it = words_.find(w);
        if (delta > 0) {
            if (it == words_.end())
                words_.emplace(std::string(w), 1u);
            else
                ++it->second;
        } else if (it != words_.end() && --it->second == 0) {
            words_.erase(it);
        }
    });
}

std::vector<std::string> CompletionWords::startingWith(std::string_view prefix, std::size_t limit) const {
    std::vector<std::string> out;
    for (auto it = words_.lower_bound(prefix); it != words_.end() && out.size() < limit; ++it) {
        if (it->first.compare(0, prefix.size(), prefix) != 0) break;
        if (it->first.size() > prefix.size()) out.push_back(it->first);
    }
    return out;
}

std::uint32_t CompletionWords::occurrences(std::string_view word) const {
    auto it = words_.find(word);
    return it == words_.end() ? 0 : it->second;
}

}  // namespace vantrel::editor
