// Changes of the edited text, kept in step with the completion words and the bookmarks.
#include "editor/document.h"

#include <algorithm>
#include <new>
#include <stdexcept>

namespace vantrel::editor {

namespace {

// Word counts follow a change line by line up to this size; a larger one leaves them to be
// counted again, a little at a time (see CompletionWords).
constexpr std::size_t kWordLines = 4096;
constexpr std::size_t kWordBytes = 1u << 20;  // a single line rewritten is followed at any length

}  // namespace

void Document::load(std::string bytes, bool completion) {
    // The new text is complete before the old one goes: a load that runs out of memory leaves it.
    TextStore fresh;
    fresh.load(std::move(bytes));
    adopt(std::move(fresh), completion);
}

void Document::load(platform::ByteBuffer bytes, bool completion) {
    TextStore fresh;
    fresh.load(std::move(bytes));
    adopt(std::move(fresh), completion);
}

void Document::adopt(TextStore fresh, bool completion) {
    store_ = std::move(fresh);
    facts_ = {};  // the new text's keys may be the old one's
    if (completion)
        words_.markStale();
    else
        words_.clear();
}

void Document::clear() {
    store_.clear();
    facts_ = {};
    words_.clear();
    bookmarks_ = {};
}

const Document::LineFacts& Document::facts(std::size_t line) const {
    const std::uint64_t key = store_.lineKey(line);
    for (const LineFacts& f : facts_)
        if (f.key == key) return f;
    LineFacts& f = facts_[nextFacts_++ % facts_.size()];
    f = {key, store_.width(line)};
    return f;
}

std::size_t Document::width(std::size_t line) const { return line < store_.lineCount() ? facts(line).width : 0; }

Pos Document::clamp(Pos p) const {
    if (store_.lineCount() == 0) return {};
    p.line = std::min(p.line, store_.lineCount() - 1);
    // A line is at least as wide as it has bytes: a column within them needs no width worked out.
    if (p.col > store_.leastWidth(p.line)) p.col = std::min(p.col, width(p.line));
    return p;
}

Pos Document::endOfText() const {
    if (store_.lineCount() == 0) return {};
    return {store_.lineCount() - 1, width(store_.lineCount() - 1)};
}

std::string Document::cells(std::size_t line, std::size_t c0, std::size_t c1) const {
    std::string out;
    appendCells(out, line, c0, c1);
    return out;
}

void Document::appendCells(std::string& out, std::size_t line, std::size_t c0, std::size_t c1) const {
    if (line < store_.lineCount() && c0 < c1) store_.appendCells(out, line, c0, c1);
}

Document::Change Document::replace(Pos a, Pos b, std::vector<std::string> pieces) {
    const bool empty = store_.lineCount() == 0;
    const TextStore::EditPlace at{a.line, a.col, b.line, b.col, !empty};
    Change c;
    TextStore::LineBlock made =
        store_.makeEdit(at, pieces, store_.usesLf(), !empty && store_.lfAfter(b.line), &c.end.col);
    c.end.line = a.line + made.size() - 1;
    c.originalLines = empty ? 0 : b.line - a.line + 1;
    c.old = put(a.line, c.originalLines, std::move(made), {a.col, b.col, c.end.col});
    return c;
}

Document::Change Document::replaceWithText(Pos a, Pos b, std::string_view text) {
    const bool empty = store_.lineCount() == 0;
    const TextStore::EditPlace at{a.line, a.col, b.line, b.col, !empty};
    Change c;
    TextStore::LineBlock made =
        store_.makeEditWithText(at, text, store_.usesLf(), !empty && store_.lfAfter(b.line), &c.end.col);
    c.end.line = a.line + made.size() - 1;
    c.originalLines = empty ? 0 : b.line - a.line + 1;
    c.old = put(a.line, c.originalLines, std::move(made), {a.col, b.col, c.end.col});
    return c;
}

TextStore::LineBlock Document::put(std::size_t first, std::size_t count, TextStore::LineBlock made,
                                   const CompletionWords::ChangedCells& changed) {
    try {
        return exchange(first, count, std::move(made), &changed);
    } catch (const std::bad_alloc&) {
        store_.dropLines(made);  // the new lines never made it into the text
        throw;
    }
}

std::string Document::wordWindow(std::size_t width, std::size_t from, std::size_t to, std::size_t& base,
                                 const std::function<void(std::string&, std::size_t, std::size_t)>& cellsOf) const {
    // Each edge grows on its own until a byte that is no word's lies between it and the change: the words
    // touching the change are then whole, and the window costs those words, not the line. (Looking only at the
    // window's edge bytes would not do: on a line of a repeated pattern every larger window may end in a word.)
    auto word = [](char ch) { return isWordByte(static_cast<unsigned char>(ch)); };
    std::size_t before = 256, after = 256;
    std::string w;
    for (;;) {
        base = from > before ? from - before : 0;
        w.clear();
        cellsOf(w, base, to + after);
        const std::size_t lead = std::min(from - base, w.size());
        const std::size_t tail = std::min(to - base, w.size());
        const bool openAtStart =
            base > 0 && std::all_of(w.begin(), w.begin() + static_cast<std::ptrdiff_t>(lead), word);
        const bool openAtEnd =
            base + w.size() < width && std::all_of(w.begin() + static_cast<std::ptrdiff_t>(tail), w.end(), word);
        if (!openAtStart && !openAtEnd) return w;
        if (openAtStart) before *= 4;
        if (openAtEnd) after *= 4;
    }
}

Pos Document::typeInto(Pos at, char c) {
    // An edited line holds no TABs: its columns are its bytes. The words that change are those
    // touching the place typed at.
    std::size_t base = 0;
    const std::string t = wordWindow(width(at.line), at.col, at.col, base, [&](std::string& out, std::size_t c0, std::size_t c1) {
        store_.appendCells(out, at.line, c0, c1);
    });
    auto word = [](char ch) { return isWordByte(static_cast<unsigned char>(ch)); };
    std::size_t s = at.col - base, e = s;
    while (s > 0 && word(t[s - 1])) --s;
    while (e < t.size() && word(t[e])) ++e;
    const std::string before = t.substr(s, e - s);
    std::string after = before;
    after.insert(at.col - base - s, 1, c);
    try {
        words_.typedInto(at.line, at.col, before, after);
    } catch (const std::bad_alloc&) {
        words_.markStale();
    }
    const std::uint64_t oldKey = store_.lineKey(at.line);
    store_.typeInto(at.line, at.col, c);
    for (LineFacts& f : facts_)
        if (f.key == oldKey) f = {store_.lineKey(at.line), f.width + 1};
    return {at.line, at.col + 1};
}

TextStore::LineBlock Document::exchange(std::size_t first, std::size_t count, TextStore::LineBlock&& in,
                                        const CompletionWords::ChangedCells* changed) {
    const std::size_t added = in.size();
    bool follow = count <= kWordLines && added <= kWordLines;
    std::size_t bytes = 0;
    for (std::size_t k = 0; follow && k < added; ++k) bytes += store_.blockLineSize(in, k);
    follow = follow && (bytes <= kWordBytes || (count == 1 && added == 1 && changed));
    TextStore::LineBlock out = store_.exchange(first, count, std::move(in));
    moveBookmarks(first, count, added);
    try {
        follow = follow && followWords(first, out, added, changed);
    } catch (const std::bad_alloc&) {
        follow = false;
    }
    if (!follow) words_.markStale();  // counted again, a slice at a time
    return out;
}

bool Document::followWords(std::size_t first, const TextStore::LineBlock& out, std::size_t added,
                           const CompletionWords::ChangedCells* changed) {
    if (out.size() == 1 && added == 1 && changed && !words_.countedInPart(first)) {
        // One line changed in one place: windows of both lines around it, however long they are. The
        // cells before the change are the same in both, so both windows may start at the later start.
        const std::size_t end = std::max(changed->removedTo, changed->insertedTo);
        std::size_t b0 = 0, b1 = 0;
        const std::string before = wordWindow(store_.blockWidth(out, 0), changed->from, end, b0,
                                              [&](std::string& o, std::size_t c0, std::size_t c1) {
                                                  store_.appendBlockCells(o, out, 0, c0, c1);
                                              });
        const std::string after = wordWindow(store_.width(first), changed->from, end, b1,
                                             [&](std::string& o, std::size_t c0, std::size_t c1) {
                                                 store_.appendCells(o, first, c0, c1);
                                             });
        const std::size_t at = std::max(b0, b1);
        const std::string_view bw = std::string_view(before).substr(std::min(before.size(), at - b0));
        const std::string_view aw = std::string_view(after).substr(std::min(after.size(), at - b1));
        const CompletionWords::ChangedCells shifted{changed->from - at, changed->removedTo - at, changed->insertedTo - at};
        words_.linesReplaced(first, 1, [&](std::size_t) { return bw; }, 1, [&](std::size_t) { return aw; }, &shifted);
        return true;
    }
    // Lines that are no slices are read whole here: only when they are short.
    std::vector<std::string> copies;
    copies.reserve(out.size() + added);
    auto read = [&](std::string_view slice, bool isSlice, std::size_t size, auto&& stored) -> std::string_view {
        if (isSlice) return slice;
        if (size > kWordBytes) throw std::length_error("long");
        copies.emplace_back();
        stored(copies.back());
        return copies.back();
    };
    std::vector<std::string_view> removed(out.size()), put(added);
    try {
        for (std::size_t k = 0; k < out.size(); ++k) {
            std::string_view v;
            const bool isSlice = store_.blockSliceOf(out, k, v);
            removed[k] = read(v, isSlice, store_.blockLineSize(out, k), [&](std::string& o) {
                o = std::string(store_.blockLine(out, k));
            });
        }
        for (std::size_t k = 0; k < added; ++k) {
            std::string_view v;
            const bool isSlice = store_.sliceOf(first + k, v);
            put[k] = read(v, isSlice, store_.lineSize(first + k), [&](std::string& o) { store_.appendStored(o, first + k, 0); });
        }
    } catch (const std::length_error&) {
        return false;
    }
    words_.linesReplaced(first, out.size(), [&](std::size_t k) { return removed[k]; }, added,
                         [&](std::size_t k) { return put[k]; }, changed);
    return true;
}

void Document::moveBookmarks(std::size_t first, std::size_t count, std::size_t added) {
    // Bookmarks below the change move with their lines; those inside it go to its start.
    if (count == 0) return;
    const std::size_t last = first + count - 1;
    const long shift = static_cast<long>(added) - static_cast<long>(count);
    for (auto& m : bookmarks_) {
        if (!m || *m <= first) continue;
        if (*m <= last)
            m = std::min(*m, first + std::max<std::size_t>(added, 1) - 1);
        else
            m = static_cast<std::size_t>(static_cast<long>(*m) + shift);
    }
}

}  // namespace vantrel::editor
