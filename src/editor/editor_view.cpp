// Painting the visible cells, the scroll bars and the caret, and keeping the view inside the text.
#include "editor/editor_view.h"

#include <algorithm>

namespace vantrel::editor {

namespace {

// The cells taken by bytes [b, e) of text that start at column col.
std::size_t advanceCells(std::string_view text, std::size_t b, std::size_t e, std::size_t col) {
    for (std::size_t i = b; i < e; ++i) col = text[i] == '\t' ? col + kTabWidth - col % kTabWidth : col + 1;
    return col;
}

}  // namespace

void EditorView::setTop(std::size_t top) {
    std::size_t max = store_.lineCount() ? store_.lineCount() - 1 : 0;
    top = std::min(top, max);
    if (top != top_ && onScrolled) onScrolled(true, static_cast<int>(top));
    top_ = top;
}

void EditorView::setLeft(std::size_t left, std::size_t caretCol) {
    left = std::min<std::size_t>(left, std::max(store_.widestLine(), caretCol) + 1);
    if (left != left_ && onScrolled) onScrolled(false, static_cast<int>(left));
    left_ = left;
}

void EditorView::reveal(Pos c, int rows, int cols) {
    std::size_t r = static_cast<std::size_t>(rows), w = static_cast<std::size_t>(cols);
    if (c.line < top_)
        setTop(c.line);
    else if (c.line >= top_ + r)
        setTop(c.line - r + 1);
    if (c.col < left_)
        setLeft(c.col > w / 4 ? c.col - w / 4 : 0, c.col);
    else if (c.col >= left_ + w)
        setLeft(c.col - w + w / 4 + 1, c.col);
}

void EditorView::update(platform::EditorWindow& window, Pos caret, int r, int w) {
    int count = static_cast<int>(std::min<std::size_t>(store_.lineCount(), 0x7fffffff));
    platform::ScrollBarState v{std::max(0, count + r - 2), r, static_cast<int>(top_)};
    // The sideways range grows a page at a time: a bar whose range changes is redrawn at once (under Wine
    // some milliseconds), and typing at the end of the widest line would otherwise change it every key.
    const std::size_t page = static_cast<std::size_t>(std::max(1, w));
    std::size_t wide = std::max({store_.widestLine(), caret.col, left_}) + page;
    wide = (wide + page - 1) / page * page;
    platform::ScrollBarState h{static_cast<int>(std::min<std::size_t>(wide, 0x7fffffff)), w, static_cast<int>(left_)};
    window.setScrollBars(v, h);
    long cr = static_cast<long>(caret.line) - static_cast<long>(top_);
    long cc = static_cast<long>(caret.col) - static_cast<long>(left_);
    bool shown = cr >= 0 && cr < r && cc >= 0 && cc <= w;
    window.setCaret(static_cast<int>(std::clamp(cc, -1L, static_cast<long>(w) + 1)),
                    static_cast<int>(std::clamp(cr, -1L, static_cast<long>(r) + 1)), shown);
    window.invalidate();
}

bool EditorView::longForMargin(std::size_t line) const {
    auto margin = static_cast<std::size_t>(settings_.marginColumn);
    std::string_view text;
    if (store_.sliceOf(line, text)) {
        std::size_t end = text.find_last_not_of(" \t");
        if (end == std::string_view::npos) return false;
        // Every byte takes at least a cell, so a long text needs no counting.
        return end + 1 > margin || cellOfByte(text, end + 1) > margin;
    }
    // The cells after the margin, looked at from the line's end a part at a time, as far as its trailing blanks.
    constexpr std::size_t kPart = 4096;
    std::string part;
    for (std::size_t end = store_.width(line); end > margin;) {
        const std::size_t from = std::max(margin, end > kPart ? end - kPart : 0);
        part.clear();
        store_.appendCells(part, line, from, end);
        if (part.find_first_not_of(' ') != std::string::npos) return true;
        end = from;
    }
    return false;
}

EditorView::Stretch EditorView::stretch(std::size_t line, std::size_t from, std::size_t to, std::string& buf) const {
    std::string_view text;
    if (store_.sliceOf(line, text)) return {text, 0, text.size()};
    // Enough cells after `to` for the rules to match at a token that starts before it.
    const std::size_t look = colourer_.lookahead();
    const std::size_t width = store_.width(line);
    if (look == SIZE_MAX) from = 0;
    buf.clear();
    store_.appendCells(buf, line, from, look == SIZE_MAX || to > width ? width : std::min(width, to + look));
    return {buf, from, width};
}

template <class OnRun>
void EditorView::colourIn(const Stretch& s, ColourState& st, std::size_t to, OnRun&& onRun) const {
    ColourState local = st;
    local.pos -= s.base;
    local.fixedEnd = local.fixedEnd > s.base ? local.fixedEnd - s.base : 0;
    // A stretch that stops before the line's end is coloured only as far as it is sure to be right.
    const bool whole = s.base + s.bytes.size() == s.end;
    const std::size_t limit = std::min(to, whole ? s.end : s.base + s.bytes.size() - colourer_.lookahead());
    colourer_.colour(s.bytes, local, limit > s.base ? limit - s.base : 0,
                     [&](std::size_t b, std::size_t e, const Attr& a) { onRun(b + s.base, e + s.base, a); });
    st = local;
    st.pos += s.base;
    if (st.fixedEnd) st.fixedEnd += s.base;
}

void EditorView::lineChangedFrom(std::size_t line, std::size_t col) {
    LongLine& ll = longLines_[line % longLines_.size()];
    if (ll.line != line || line >= store_.lineCount()) return;
    const std::size_t look = colourer_.lookahead();
    if (ll.inCells && !ll.points.empty()) {
        // Points made in cells stay in cells: those before the change (and its look ahead) are found by a binary
        // search, so a key costs no walk over the points of a long line. A token's fixed end lies within the look
        // ahead of its start, so no point before them ends a token behind the change.
        auto end = look == SIZE_MAX ? ll.points.begin() + 1
                                    : std::partition_point(ll.points.begin(), ll.points.end(),
                                                           [&](const Checkpoint& p) { return p.col + look < col; });
        ll.points.erase(std::max(end, ll.points.begin() + 1), ll.points.end());
        ll.key = store_.lineKey(line);
        return;
    }
    // The line as loaded goes into its edited form, which shows no TAB: its positions are its cells. A point inside
    // a token that a rule ends at a fixed byte goes, since that byte was counted in the old form. Once per line.
    auto stale = [&](const Checkpoint& p) {
        return look == SIZE_MAX || p.col + look >= col || (p.state.fixedEnd && p.state.fixedEnd > p.state.pos);
    };
    auto end = std::find_if(ll.points.begin(), ll.points.end(), stale);
    ll.points.erase(end, ll.points.end());
    for (Checkpoint& p : ll.points) p.state.pos = p.col;
    if (ll.points.empty()) ll.points.push_back(Checkpoint{});
    ll.key = store_.lineKey(line);
    ll.inCells = true;
}

const EditorView::Checkpoint& EditorView::checkpointFor(std::size_t line, std::size_t col) {
    // Long lines keep a colouring state every few kilobytes, found lazily as far as the view has
    // gone, so a paint far to the right colours only from the nearest point before it.
    LongLine& ll = longLines_[line % longLines_.size()];
    std::uint64_t key = store_.lineKey(line);
    if (ll.key != key || ll.line != line || ll.points.empty()) {
        ll.key = key;
        ll.line = line;
        ll.points.assign(1, Checkpoint{});
        std::string_view loaded;
        ll.inCells = !store_.sliceOf(line, loaded);  // a line as loaded is coloured in its bytes, TABs and all
    }
    std::string buf;
    while (ll.points.back().col < col) {
        Checkpoint cp = ll.points.back();
        const std::size_t to = cp.state.pos + kCheckpointStep;
        const Stretch s = stretch(line, cp.state.pos, to, buf);  // a slice is read in place, whole
        if (cp.state.pos >= s.end) break;
        colourIn(s, cp.state, to, [&](std::size_t b, std::size_t e, const Attr&) {
            cp.col = advanceCells(s.bytes, b - s.base, e - s.base, cp.col);
        });
        ll.points.push_back(cp);
    }
    auto it = std::upper_bound(ll.points.begin(), ll.points.end(), col,
                               [](std::size_t c, const Checkpoint& p) { return c < p.col; });
    return *(it == ll.points.begin() ? it : it - 1);
}

void EditorView::paintLine(platform::DrawSurface& s, std::size_t line, int row, int ncols, Pos selFrom,
                                 Pos selTo) {
    const std::size_t left = left_, right = left_ + static_cast<std::size_t>(ncols);
    ColourState st;
    std::size_t col = 0;
    if (store_.leastWidth(line) > kLongLine) {
        const Checkpoint& cp = checkpointFor(line, left);
        st = cp.state;
        col = cp.col;
    }
    std::string buf;
    const std::size_t to = st.pos + (right > col ? right - col : 0);
    const Stretch text = stretch(line, st.pos, to, buf);
    // The selected cells of this row; past the end of the line when the selection goes on.
    std::size_t sa = SIZE_MAX, sb = SIZE_MAX;
    if (selFrom < selTo && selFrom.line <= line && line <= selTo.line) {
        sa = line == selFrom.line ? selFrom.col : 0;
        sb = line == selTo.line ? selTo.col : SIZE_MAX;
    }
    auto draw = [&](std::size_t c0, std::string_view piece, const Attr& a) {
        // Split at the selection's edges, then clip to the view.
        std::size_t c1 = c0 + piece.size();
        std::size_t cuts[4] = {c0, std::clamp(sa, c0, c1), std::clamp(sb, c0, c1), c1};
        for (int k = 0; k < 3; ++k) {
            std::size_t x0 = std::max(cuts[k], left), x1 = std::min(cuts[k + 1], right);
            if (x0 >= x1) continue;
            bool sel = x0 >= sa && x0 < sb;
            s.textRun(static_cast<int>(x0 - left), row, piece.substr(x0 - c0, x1 - x0),
                      sel ? platform::kColorHighlightText : a.color,
                      sel ? platform::kColorHighlight : settings_.background, a.style);
        }
    };
    std::string blanks;
    colourIn(text, st, to, [&](std::size_t b, std::size_t e, const Attr& a) {
        const std::string_view run = text.bytes.substr(b - text.base, e - b);
        std::size_t end = advanceCells(run, 0, run.size(), col);
        if (end > left) {
            if (!containsByte(run.data(), run.size(), '\t')) {
                draw(col, run, a);
            } else {
                blanks.assign(end - col, ' ');  // a run with TABs: drawn as the blanks it shows
                draw(col, blanks, a);
            }
        }
        col = end;
    });
    if (st.pos == text.end && sb == SIZE_MAX && sa != SIZE_MAX && col >= left && col < right)
        s.fillCells(static_cast<int>(col - left), row, 1, 1, platform::kColorHighlight);
}

void EditorView::paint(platform::DrawSurface& s, int rows, int cols, Pos selFrom, Pos selTo) {
    const int nrows = rows + 1, ncols = cols + 1;  // the partly visible row and column too
    for (int r = 0; r < nrows; ++r) {
        std::size_t line = top_ + static_cast<std::size_t>(r);
        s.fillCells(0, r, ncols, 1, settings_.background);
        bool inText = line < store_.lineCount();
        if (inText) paintLine(s, line, r, ncols, selFrom, selTo);
        if (settings_.rightMargin) {
            long x = static_cast<long>(settings_.marginColumn) - static_cast<long>(left_);
            if (x >= 0 && x <= ncols)
                s.marginMark(static_cast<int>(x), r, inText && longForMargin(line), settings_.marginColor);
        }
    }
}

}  // namespace vantrel::editor
