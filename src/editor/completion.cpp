// Counting the completion words a slice at a time and keeping them in step with edits.
#include "editor/completion.h"

#include <algorithm>
#include <unordered_map>

#include "text/byte_search.h"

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

using Tally = std::unordered_map<std::string_view, std::uint32_t>;

// Adds (delta > 0) or takes away the words tallied, one lookup per distinct word.
template <class Words>
void merge(Words& words, const Tally& tally, int delta) {
    for (const auto& [w, n] : tally) {
        auto it = words.find(w);
        if (delta > 0) {
            if (it == words.end())
                words.emplace(std::string(w), n);
            else
                it->second += n;
        } else if (it != words.end() && (it->second -= std::min(it->second, n)) == 0) {
            words.erase(it);
        }
    }
}

}  // namespace

void CompletionWords::clear() {
    words_.clear();
    stale_ = false;
    counted_ = offset_ = 0;
}

void CompletionWords::markStale() {
    words_.clear();
    stale_ = true;
    counted_ = offset_ = 0;
}

bool CompletionWords::buildSome(const TextStore& store, std::size_t budget) {
    if (!stale_) return true;
    // A slice is counted into a hash table of views into the text first, then merged into the
    // ordered words once per distinct word: far cheaper than a tree lookup per word.
    Tally counts;
    std::size_t bytes = 0;
    const std::size_t n = store.lineCount();
    std::string part;  // of a line that is no slice: its stored form from offset_ on, as far as needed
    while (counted_ < n && bytes < budget) {
        // A long line is counted in parts, each cut at a byte that is no word's.
        std::string_view rest;
        std::size_t take = 0;
        if (store.sliceOf(counted_, rest)) {
            rest = rest.substr(offset_);
            take = std::min(rest.size(), budget - bytes);
            while (take < rest.size() && isWordByte(static_cast<unsigned char>(rest[take]))) ++take;
        } else {
            const std::size_t size = store.lineSize(counted_) - offset_;
            take = std::min(size, budget - bytes);
            part.clear();
            store.appendStored(part, counted_, offset_, offset_ + take);
            // Out to the end of the word the part ends in, a little more of the line at a time.
            for (;;) {
                while (take < part.size() && isWordByte(static_cast<unsigned char>(part[take]))) ++take;
                if (take < part.size() || part.size() >= size) break;
                store.appendStored(part, counted_, offset_ + part.size(), offset_ + part.size() + 4096);
            }
            rest = part;
        }
        forEachWord(rest.substr(0, take), [&](std::string_view w) { ++counts[w]; });
        if (rest.data() == part.data()) {  // the tally's views into the part go before the part is reused
            merge(words_, counts, +1);
            counts.clear();
        }
        bytes += take + 1;
        if (take == rest.size()) {
            ++counted_;
            offset_ = 0;
        } else {
            offset_ += take;
        }
    }
    merge(words_, counts, +1);
    if (counted_ < n) return false;
    stale_ = false;
    return true;
}

void CompletionWords::count(std::string_view line, int delta) {
    if (line.size() >= kTallied) {
        // Much text (a long line counted in part goes out whole): tallied in a hash table first, then one
        // lookup in the ordered words per distinct word.
        Tally tally;
        forEachWord(line, [&](std::string_view w) { ++tally[w]; });
        return merge(words_, tally, delta);
    }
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

void CompletionWords::lineChanged(std::string_view before, std::string_view after) {
    const std::size_t shorter = std::min(before.size(), after.size());
    std::size_t head = commonPrefix(before.data(), after.data(), shorter);
    std::size_t tail = commonSuffix(before.data(), before.size(), after.data(), after.size(), shorter - head);
    wordsChanged(before, head, before.size() - tail, after, head, after.size() - tail);
}

void CompletionWords::lineChanged(std::string_view before, std::string_view after, const ChangedCells& c) {
    // TABs and the blanks they expand to are no word's bytes: outside the change both lines hold the
    // same words, whatever their byte offsets. A change that starts inside a TAB starts after it: the
    // word before the TAB is not touched.
    auto startByte = [&](std::string_view t) {
        std::size_t b = byteOfCell(t, c.from);
        return b < t.size() && t[b] == '\t' && cellOfByte(t, b) < c.from ? b + 1 : b;
    };
    wordsChanged(before, startByte(before), byteOfCell(before, c.removedTo), after, startByte(after),
                 byteOfCell(after, c.insertedTo));
}

void CompletionWords::wordsChanged(std::string_view before, std::size_t b0, std::size_t b1, std::string_view after,
                                   std::size_t a0, std::size_t a1) {
    // Out to the words' edges, which both texts share: the words between are whole in each.
    // A range that ends before it starts lies inside one TAB: it touches no word.
    auto word = [](char c) { return isWordByte(static_cast<unsigned char>(c)); };
    auto recount = [&](std::string_view t, std::size_t s, std::size_t e, int delta) {
        if (e < s) return;
        while (s > 0 && word(t[s - 1])) --s;
        while (e < t.size() && word(t[e])) ++e;
        count(t.substr(s, e - s), delta);
    };
    recount(before, b0, b1, -1);
    recount(after, a0, a1, +1);
}

void CompletionWords::typedInto(std::size_t line, std::size_t at, std::string_view before, std::string_view after) {
    if (!stale_) counted_ = SIZE_MAX;
    const bool inPart = line == counted_ && at <= offset_ && offset_;
    if (line >= counted_ && !inPart) return;  // counted later, as it then is
    // The word touching the place ends at the latest where the counted part does (a byte that is no
    // word's), so it was counted whole; the character then belongs to the counted part.
    count(before, -1);
    count(after, +1);
    if (inPart) ++offset_;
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
