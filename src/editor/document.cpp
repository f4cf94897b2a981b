// Changes of the edited text, kept in step with the completion words and the bookmarks.
#include "editor/document.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>

namespace vantrel::editor {

namespace {

// Word counts follow a change line by line up to this size; a larger one leaves them to be
// counted again, a little at a time (see CompletionWords).
constexpr std::size_t kWordLines = 4096;
constexpr std::size_t kWordBytes = 1u << 20;  // a single line rewritten is followed at any length

}  // namespace

struct Document::Preparing {
    std::uint64_t key = 0;
    const void* buffer = nullptr;  // the loaded bytes the line is a slice of
    std::shared_ptr<const void> keeper;
    std::string_view bytes;
    std::atomic<bool> cancelled{false};
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    bool failed = false;
    std::string text;

    void run() {
        std::string out;
        bool made = false;
        if (!cancelled) {  // one given up before it began makes nothing
            try {
                out.reserve(bytes.size() + bytes.size() / 4 + 4096);  // with room for what is typed next
                appendExpandedAt(out, bytes, 0);
                made = true;
            } catch (...) {
                // It was only ahead of time: the key makes the form itself.
            }
        }
        {
            std::lock_guard<std::mutex> lock(m);
            text = std::move(out);
            failed = !made;
            done = true;
        }
        cv.notify_all();
        keeper.reset();
    }
};

void Document::giveUpPreparing() {
    if (preparing_) preparing_->cancelled = true;
    preparing_.reset();
}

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
    giveUpPreparing();
    facts_ = {};  // the new text's keys may be the old one's
    if (completion)
        words_.markStale();
    else
        words_.clear();
}

void Document::clear() {
    store_.clear();
    giveUpPreparing();
    facts_ = {};
    words_.clear();
    bookmarks_ = {};
}

const Document::LineFacts& Document::facts(std::size_t line) const {
    const std::uint64_t key = store_.lineKey(line);
    for (const LineFacts& f : facts_)
        if (f.key == key) return f;
    LineFacts& f = facts_[nextFacts_++ % facts_.size()];
    std::string_view t = store_.line(line);
    if (store_.knownWithoutTabs(line))
        f = {key, t.size(), false};
    else
        f = {key, cellWidth(t), containsByte(t.data(), t.size(), '\t')};
    return f;
}

std::size_t Document::width(std::size_t line) const { return line < store_.lineCount() ? facts(line).width : 0; }

Pos Document::clamp(Pos p) const {
    if (store_.lineCount() == 0) return {};
    p.line = std::min(p.line, store_.lineCount() - 1);
    // A line is at least as wide as it has bytes: a column within them needs no width worked out.
    if (p.col > store_.line(p.line).size()) p.col = std::min(p.col, width(p.line));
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
    if (line >= store_.lineCount() || c0 >= c1) return;
    std::string_view t = store_.line(line);
    if (!facts(line).tabs) {
        if (c0 < t.size()) out.append(t.substr(c0, c1 - c0));
        return;
    }
    std::size_t b = byteOfCell(t, c0), col = cellOfByte(t, b);
    if (c1 >= facts(line).width && col >= c0) {
        // The rest of the line, from a TAB's start or a byte: in one go, however long.
        appendExpandedAt(out, t.substr(b), col);
        return;
    }
    while (b < t.size() && col < c1) {
        if (t[b] == '\t') {
            const std::size_t next = col + kTabWidth - col % kTabWidth;
            out.append(std::min(next, c1) - std::max(col, c0), ' ');
            col = next;
            ++b;
            continue;
        }
        // A run up to the next TAB in one go (its first byte may start before c0 only inside a TAB).
        const std::size_t tab = static_cast<std::size_t>(findByte(t.data() + b, t.data() + t.size(), '\t') - t.data());
        const std::size_t n = std::min(tab - b, c1 - col);
        out.append(t.data() + b, n);
        col += n;
        b += n;
    }
}

bool Document::isPreparable(std::size_t line) const {
    if (line >= store_.lineCount() || !store_.isLoaded(line)) return false;
    const std::size_t size = store_.line(line).size();
    return size >= kPrepareFrom && size <= kPrepareUpTo;
}

bool Document::preparedFor(std::size_t line) const {
    return preparing_ && isPreparable(line) && preparing_->key == store_.lineKey(line) &&
           preparing_->buffer == store_.loadedKeeper().get();
}

void Document::prepareAhead(std::size_t line) {
    if (preparedFor(line)) return;
    giveUpPreparing();
    if (!isPreparable(line)) return;
    try {
        auto job = std::make_shared<Preparing>();
        job->key = store_.lineKey(line);
        job->keeper = store_.loadedKeeper();
        job->buffer = job->keeper.get();
        job->bytes = store_.line(line);
        std::thread([job] { job->run(); }).detach();
        preparing_ = std::move(job);
    } catch (...) {
        // No memory or no thread for it: the first key makes the form itself.
    }
}

void Document::waitPrepared() const {
    if (!preparing_) return;
    std::unique_lock<std::mutex> lock(preparing_->m);
    preparing_->cv.wait(lock, [&] { return preparing_->done; });
}

bool Document::takePrepared(std::size_t line, std::string& out) {
    if (!preparedFor(line)) return false;
    const std::shared_ptr<Preparing> job = std::move(preparing_);
    std::unique_lock<std::mutex> lock(job->m);
    job->cv.wait(lock, [&] { return job->done; });
    if (job->failed) return false;
    out = std::move(job->text);
    return true;
}

Document::Change Document::replace(Pos a, Pos b, std::vector<std::string> pieces) {
    const bool empty = store_.lineCount() == 0;
    const std::size_t n = pieces.size();
    std::string line;
    if (n == 1 && a.line == b.line && takePrepared(a.line, line)) {
        // Within one line made ahead of time: the piece goes in where it stands.
        std::string piece;
        appendExpandedAt(piece, pieces[0], a.col);
        line.replace(a.col, b.col - a.col, piece);
        Change c;
        c.end = {a.line, a.col + piece.size()};
        c.originalLines = 1;
        std::vector<std::string> made;
        made.push_back(std::move(line));  // moved, never copied: it may be tens of megabytes
        c.old = put(a.line, 1, store_.makeLines(std::move(made), {store_.lfAfter(a.line)}, true),
                    {a.col, b.col, c.end.col});
        return c;
    }
    std::vector<bool> lf(n, store_.usesLf());
    lf.back() = !empty && store_.lfAfter(b.line);
    // Each new line written TAB-expanded; the kept start and end of the lines replaced are so already.
    std::vector<std::string> lines(n);
    for (std::size_t k = 0; k < n; ++k) {
        if (k == 0) appendCells(lines[0], a.line, 0, a.col);
        appendExpanded(lines[k], pieces[k], 0);
    }
    Change c;
    c.end = {a.line + n - 1, lines.back().size()};
    // With room for what is typed next into the line where it stands (see typeInto).
    if (!empty) lines.back().reserve(lines.back().size() + (width(b.line) - std::min(b.col, width(b.line))) + 4096);
    appendCells(lines.back(), b.line, b.col);
    c.originalLines = empty ? 0 : b.line - a.line + 1;
    c.old = put(a.line, c.originalLines, store_.makeLines(std::move(lines), lf, true), {a.col, b.col, c.end.col});
    return c;
}

Document::Change Document::replaceWithText(Pos a, Pos b, std::string_view text) {
    const bool empty = store_.lineCount() == 0;
    const std::string prefix = cells(a.line, 0, a.col);
    std::size_t lastBreak = text.find_last_of("\r\n");
    Change c;
    // The caret's column after the text: its last line's width, after the prefix when it has no break.
    if (lastBreak == std::string_view::npos) {
        c.end.col = cellAfter(text, cellWidth(prefix));
    } else {
        c.end.col = cellWidth(text.substr(lastBreak + 1));
    }
    TextStore::LineBlock lines = store_.makeLinesFrom(text, prefix, cells(b.line, b.col), store_.usesLf(),
                                                      !empty && store_.lfAfter(b.line));
    c.end.line = a.line + lines.size() - 1;
    c.originalLines = empty ? 0 : b.line - a.line + 1;
    c.old = put(a.line, c.originalLines, std::move(lines), {a.col, b.col, c.end.col});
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

Pos Document::typeInto(Pos at, char c) {
    // An owned line holds no TABs: its columns are its bytes. The words that change are those
    // touching the place typed at.
    std::string_view t = store_.line(at.line);
    auto word = [](char ch) { return isWordByte(static_cast<unsigned char>(ch)); };
    std::size_t s = at.col, e = at.col;
    while (s > 0 && word(t[s - 1])) --s;
    while (e < t.size() && word(t[e])) ++e;
    const std::string before(t.substr(s, e - s));
    std::string after = before;
    after.insert(at.col - s, 1, c);
    try {
        words_.typedInto(at.line, at.col, before, after);
    } catch (const std::bad_alloc&) {
        words_.markStale();
    }
    const std::uint64_t oldKey = store_.lineKey(at.line);
    store_.insertInto(at.line, at.col, std::string_view(&c, 1));
    for (LineFacts& f : facts_)
        if (f.key == oldKey) f = {store_.lineKey(at.line), f.width + 1, false};
    return {at.line, at.col + 1};
}

TextStore::LineBlock Document::exchange(std::size_t first, std::size_t count, TextStore::LineBlock&& in,
                                        const CompletionWords::ChangedCells* changed) {
    const std::size_t added = in.size();
    bool follow = count <= kWordLines && added <= kWordLines;
    std::size_t bytes = 0;
    for (std::size_t k = 0; follow && k < added; ++k) bytes += store_.blockLine(in, k).size();
    follow = follow && (bytes <= kWordBytes || (count == 1 && added == 1));
    TextStore::LineBlock out = store_.exchange(first, count, std::move(in));
    moveBookmarks(first, count, added);
    try {
        if (follow)
            words_.linesReplaced(
                first, out.size(), [&](std::size_t k) { return store_.blockLine(out, k); }, added,
                [&](std::size_t k) { return store_.line(first + k); }, changed);
    } catch (const std::bad_alloc&) {
        follow = false;
    }
    if (!follow) words_.markStale();  // counted again, a slice at a time
    return out;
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
