// The editor controller: keys, mouse and commands become text changes, view moves and cell drawing.
#include "editor/editor_controller.h"

#include <algorithm>

namespace vantrel::editor {

namespace vk = platform::vk;
using platform::kModCtrl;
using platform::kModShift;

namespace {

constexpr std::size_t kIndentLookBack = 1000;  // lines searched above for indentation columns
constexpr std::size_t kCompletionLimit = 200;

int byteClass(unsigned char c) { return c <= 32 ? 0 : isWordByte(c) ? 1 : 2; }

std::vector<std::string> piecesOf(std::string_view text) {
    // Like the whole-text rule, but a final break ends with an empty piece: pasting "a" CR LF
    // leaves the caret at the start of the next line.
    std::vector<std::string> pieces(1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
            pieces.emplace_back();
        } else {
            pieces.back() += text[i];
        }
    }
    return pieces;
}

// The cells taken by bytes [b, e) of text that start at column col.
std::size_t advanceCells(std::string_view text, std::size_t b, std::size_t e, std::size_t col) {
    for (std::size_t i = b; i < e; ++i) col = text[i] == '\t' ? col + kTabWidth - col % kTabWidth : col + 1;
    return col;
}

}  // namespace

EditorController::EditorController(platform::Platform& platform, EditorSettings settings)
    : platform_(platform), settings_(std::move(settings)), overwrite_(settings_.overwrite) {}

void EditorController::attach(platform::EditorWindow& window) {
    window_ = &window;
    colourer_ = Colourer(parseRules(settings_.rules, settings_.match, settings_.readOnly), settings_.font,
                         settings_.matchMode == 0, window.lowerCaseTable(), settings_.highlight);
    refresh(false);
}

// ---- geometry ----

std::size_t EditorController::width(std::size_t line) const {
    return line < store_.lineCount() ? cellWidth(store_.line(line)) : 0;
}

std::string EditorController::expanded(std::size_t line) const {
    if (line >= store_.lineCount()) return {};
    std::string_view t = store_.line(line);
    return t.find('\t') == std::string_view::npos ? std::string(t) : expandTabs(t);
}

Pos EditorController::clamp(Pos p) const {
    if (store_.lineCount() == 0) return {};
    p.line = std::min(p.line, store_.lineCount() - 1);
    p.col = std::min(p.col, width(p.line));
    return p;
}

Pos EditorController::endOfText() const {
    if (store_.lineCount() == 0) return {};
    return {store_.lineCount() - 1, width(store_.lineCount() - 1)};
}

int EditorController::rows() const { return window_ ? std::max(1, window_->visibleRows()) : 1; }
int EditorController::cols() const { return window_ ? std::max(1, window_->visibleColumns()) : 1; }

// ---- whole-text changes ----

void EditorController::loadText(std::string bytes) {
    closeCompletion();
    store_.load(std::move(bytes));
    longLines_ = {};
    undo_.clear();
    redo_.clear();
    if (settings_.completion)
        words_.markStale();
    else
        words_.clear();
    setTop(top_);
}

void EditorController::clearText() {
    closeCompletion();
    store_.clear();
    longLines_ = {};
    words_.clear();
    undo_.clear();
    redo_.clear();
    caret_ = anchor_ = {};
    desiredCol_ = 0;
    bookmarks_ = {};
}

void EditorController::showAfterTextChange() {
    if (settings_.focusOnTextChange && window_) window_->focus();
    refresh(true);
}

// ---- editing ----

Pos EditorController::replaceRange(Pos a, Pos b, const std::vector<std::string>& pieces,
                                   std::vector<std::string>* removed) {
    const bool empty = store_.lineCount() == 0;
    std::string first = expanded(a.line);
    std::string last = b.line == a.line ? first : expanded(b.line);
    if (removed) {
        removed->clear();
        if (a.line == b.line) {
            removed->push_back(first.substr(a.col, b.col - a.col));
        } else {
            removed->push_back(first.substr(a.col));
            for (std::size_t i = a.line + 1; i < b.line; ++i) removed->push_back(expanded(i));
            removed->push_back(last.substr(0, b.col));
        }
    }
    if (!empty)
        for (std::size_t i = a.line; i <= b.line; ++i) words_.removeLine(store_.line(i));

    std::vector<std::string> lines(pieces);
    lines.front().insert(0, first, 0, a.col);
    Pos end{a.line + lines.size() - 1, cellWidth(lines.back())};
    lines.back().append(last, std::min(b.col, last.size()));
    for (std::string& l : lines)
        if (l.find('\t') != std::string::npos) l = expandTabs(l);
    store_.replaceLines(a.line, empty ? 0 : b.line - a.line + 1, lines);
    for (const std::string& l : lines) words_.addLine(l);

    // Bookmarks below the change move with their lines; those inside it go to its start.
    long shift = static_cast<long>(lines.size()) - static_cast<long>(b.line - a.line + 1);
    for (auto& m : bookmarks_) {
        if (!m || *m <= a.line) continue;
        if (*m <= b.line)
            m = std::min(*m, a.line + lines.size() - 1);
        else
            m = static_cast<std::size_t>(static_cast<long>(*m) + shift);
    }
    return end;
}

void EditorController::edit(Pos a, Pos b, std::vector<std::string> pieces, bool typing) {
    if (settings_.readOnly) return;
    a = clamp(a);
    b = clamp(b);
    if (b < a) std::swap(a, b);
    if (a == b && pieces.size() == 1 && pieces[0].empty()) return;
    Step s;
    s.from = a;
    s.removedEnd = b;
    s.caretBefore = caret_;
    s.anchorBefore = anchor_;
    s.typing = typing;
    s.fromEmpty = store_.lineCount() == 0;
    if (!s.fromEmpty)
        for (std::size_t i = a.line; i <= b.line; ++i)
            if (std::string_view l = store_.line(i); l.find('\t') != std::string_view::npos)
                s.tabbed.emplace_back(i, l);
    s.insertedEnd = replaceRange(a, b, pieces, &s.removed);
    s.inserted = std::move(pieces);
    Step* prev = undo_.empty() ? nullptr : &undo_.back();
    // Characters typed one after the other undo together.
    bool join = typing && prev && prev->typing && prev->insertedEnd == a && a == b && s.inserted.size() == 1 &&
                prev->inserted.size() == 1 && prev->removed.size() == 1 && prev->removed[0].empty() &&
                s.inserted[0].find('\t') == std::string::npos;
    if (join) {
        prev->inserted[0] += s.inserted[0];
        prev->insertedEnd = s.insertedEnd;
    } else {
        undo_.push_back(std::move(s));
    }
    redo_.clear();
    caret_ = anchor_ = undo_.back().insertedEnd;
    desiredCol_ = caret_.col;
    if (onEdited) onEdited();
}

void EditorController::undo() {
    if (undo_.empty() || settings_.readOnly) return;
    Step s = std::move(undo_.back());
    undo_.pop_back();
    replaceRange(s.from, s.insertedEnd, s.removed, nullptr);
    if (s.fromEmpty) store_.replaceLines(0, store_.lineCount(), {});
    // TAB and blank are both word breaks, so the completion words stay as replaceRange left them.
    for (const auto& [line, stored] : s.tabbed) store_.setLine(line, stored);
    caret_ = s.caretBefore;
    anchor_ = s.anchorBefore;
    desiredCol_ = caret_.col;
    redo_.push_back(std::move(s));
    if (onEdited) onEdited();
}

void EditorController::redo() {
    if (redo_.empty() || settings_.readOnly) return;
    Step s = std::move(redo_.back());
    redo_.pop_back();
    replaceRange(s.from, s.removedEnd, s.inserted, nullptr);
    caret_ = anchor_ = s.insertedEnd;
    desiredCol_ = caret_.col;
    s.typing = false;
    undo_.push_back(std::move(s));
    if (onEdited) onEdited();
}

std::pair<Pos, Pos> EditorController::selection() const {
    return caret_ < anchor_ ? std::pair{caret_, anchor_} : std::pair{anchor_, caret_};
}

void EditorController::select(Pos anchor, Pos caret) {
    anchor_ = clamp(anchor);
    caret_ = clamp(caret);
    desiredCol_ = caret_.col;
    refresh(true);
}

std::string EditorController::selectedText() const {
    auto [a, b] = selection();
    a = clamp(a);
    b = clamp(b);
    if (a == b) return {};
    // Cut from the stored bytes, so that untouched lines give their TABs back.
    auto slice = [&](std::size_t line, std::size_t c0, std::size_t c1) {
        std::string_view t = store_.line(line);
        std::size_t b0 = byteOfCell(t, c0), b1 = c1 == SIZE_MAX ? t.size() : byteOfCell(t, c1);
        return std::string(t.substr(b0, b1 - b0));
    };
    if (a.line == b.line) return slice(a.line, a.col, b.col);
    std::string out = slice(a.line, a.col, SIZE_MAX);
    for (std::size_t i = a.line + 1; i < b.line; ++i) {
        out += "\r\n";
        out += store_.line(i);
    }
    out += "\r\n";
    out += slice(b.line, 0, b.col);
    return out;
}

void EditorController::deleteSelection() {
    auto [a, b] = selection();
    edit(a, b, {""});
}

bool EditorController::inLeadingBlanks(Pos p) const {
    std::string_view t = store_.lineCount() ? store_.line(p.line) : std::string_view();
    std::size_t b = byteOfCell(t, p.col);
    for (std::size_t i = 0; i < b; ++i)
        if (t[i] != ' ' && t[i] != '\t') return false;
    return true;
}

std::size_t EditorController::indentOf(std::size_t line, bool& blank) const {
    std::string_view t = store_.line(line);
    std::size_t b = t.find_first_not_of(" \t");
    blank = b == std::string_view::npos;
    return blank ? 0 : cellOfByte(t, b);
}

void EditorController::typeChar(unsigned char c) {
    std::string s(1, static_cast<char>(c));
    if (hasSelection()) {
        auto [a, b] = selection();
        edit(a, b, {s});
    } else if (overwrite_ && caret_.col < width(caret_.line)) {
        edit(caret_, {caret_.line, caret_.col + 1}, {s});
    } else {
        edit(caret_, caret_, {s}, true);
    }
}

void EditorController::enter() {
    std::string indent;
    if (settings_.autoIndent && store_.lineCount()) {
        Pos c = clamp(hasSelection() ? selection().first : caret_);
        bool blank = false;
        std::size_t own = indentOf(c.line, blank);
        std::size_t cells = 0;
        if (!blank && c.col <= own) {
            cells = c.col;  // the rest of the line keeps the remaining blanks
        } else {
            for (std::size_t k = 0; k < kIndentLookBack && k <= c.line; ++k) {
                std::size_t in = indentOf(c.line - k, blank);
                if (!blank) {
                    cells = std::min(in, c.col);
                    break;
                }
            }
        }
        indent.assign(cells, ' ');
    }
    auto [a, b] = selection();
    edit(a, b, {"", indent});
}

void EditorController::tab() {
    Pos c = clamp(hasSelection() ? selection().first : caret_);
    std::size_t target = (c.col / kTabWidth + 1) * kTabWidth;
    if (settings_.autoIndent && store_.lineCount() && inLeadingBlanks(c)) {
        // The next indentation column of the lines above, nearest line first.
        for (std::size_t k = 1; k < kIndentLookBack && k <= c.line; ++k) {
            bool blank = false;
            std::size_t in = indentOf(c.line - k, blank);
            if (!blank && in > c.col) {
                target = in;
                break;
            }
        }
    }
    auto [a, b] = selection();
    edit(a, b, {std::string(target - c.col, ' ')});
}

void EditorController::backspace() {
    if (hasSelection()) return deleteSelection();
    Pos c = clamp(caret_);
    if (c.col == 0) {
        if (c.line > 0) edit({c.line - 1, width(c.line - 1)}, c, {""});
        return;
    }
    std::size_t target = c.col - 1;
    if (settings_.autoIndent && inLeadingBlanks(c)) {
        // Back to the indentation column of the nearest line above that is indented less.
        target = 0;
        for (std::size_t k = 1; k < kIndentLookBack && k <= c.line; ++k) {
            bool blank = false;
            std::size_t in = indentOf(c.line - k, blank);
            if (!blank && in < c.col) {
                target = in;
                break;
            }
        }
    }
    edit({c.line, target}, c, {""});
}

void EditorController::deleteForward() {
    if (hasSelection()) return deleteSelection();
    Pos c = clamp(caret_);
    if (c.col < width(c.line))
        edit(c, {c.line, c.col + 1}, {""});
    else if (c.line + 1 < store_.lineCount())
        edit(c, {c.line + 1, 0}, {""});
}

void EditorController::copy() {
    if (!hasSelection()) return;
    std::string text = selectedText();
    if (!platform_.clipboardOpen()) return;
    platform_.clipboardEmpty();
    platform_.clipboardSetText(text);
    platform_.clipboardClose();
}

void EditorController::paste() {
    std::string text = platform_.clipboardText();
    if (text.empty()) return;
    auto [a, b] = selection();
    edit(a, b, piecesOf(text));
}

// ---- caret movement ----

void EditorController::moveCaret(Pos to, bool extend, bool keepDesired) {
    caret_ = to;
    if (!extend) anchor_ = caret_;
    if (!keepDesired) desiredCol_ = caret_.col;
}

Pos EditorController::wordLeft(Pos p) const {
    if (p.col == 0) return p.line > 0 ? Pos{p.line - 1, width(p.line - 1)} : p;
    std::string t = expanded(p.line);
    std::size_t i = std::min(p.col, t.size());
    while (i > 0 && byteClass(static_cast<unsigned char>(t[i - 1])) == 0) --i;
    if (i > 0) {
        int k = byteClass(static_cast<unsigned char>(t[i - 1]));
        while (i > 0 && byteClass(static_cast<unsigned char>(t[i - 1])) == k) --i;
    }
    return {p.line, i};
}

Pos EditorController::wordRight(Pos p) const {
    std::string t = expanded(p.line);
    if (p.col >= t.size()) return p.line + 1 < store_.lineCount() ? Pos{p.line + 1, 0} : p;
    std::size_t i = p.col;
    int k = byteClass(static_cast<unsigned char>(t[i]));
    while (i < t.size() && byteClass(static_cast<unsigned char>(t[i])) == k) ++i;
    while (i < t.size() && byteClass(static_cast<unsigned char>(t[i])) == 0) ++i;
    return {p.line, i};
}

void EditorController::selectWordAt(Pos p) {
    std::string t = expanded(p.line);
    std::size_t s = std::min(p.col, t.size()), e = s;
    if (s == t.size() && s > 0) --s, --e;
    if (t.empty()) return moveCaret(p, false);
    int k = byteClass(static_cast<unsigned char>(t[s]));
    while (s > 0 && byteClass(static_cast<unsigned char>(t[s - 1])) == k) --s;
    while (e < t.size() && byteClass(static_cast<unsigned char>(t[e])) == k) ++e;
    anchor_ = {p.line, s};
    caret_ = {p.line, e};
    desiredCol_ = e;
}

// ---- completion ----

void EditorController::closeCompletion() {
    if (!completionOpen_) return;
    completionOpen_ = false;
    completionItems_.clear();
    if (window_) window_->hideCompletion();
}

void EditorController::updateCompletion() {
    if (!settings_.completion || store_.lineCount() == 0 || hasSelection()) return closeCompletion();
    std::string t = expanded(caret_.line);
    std::size_t e = std::min(caret_.col, t.size()), s = e;
    while (s > 0 && isWordByte(static_cast<unsigned char>(t[s - 1]))) --s;
    if (e - s < static_cast<std::size_t>(std::max(1, settings_.completionMinPrefix))) return closeCompletion();
    if (words_.stale()) words_.build(store_);
    std::string prefix = t.substr(s, e - s);
    std::size_t we = e;
    while (we < t.size() && isWordByte(static_cast<unsigned char>(t[we]))) ++we;
    std::string typed = t.substr(s, we - s);  // the word being typed counts only if it occurs elsewhere
    std::vector<std::string> items;
    for (auto& w : words_.startingWith(prefix, kCompletionLimit))
        if (w != typed || words_.occurrences(w) > 1) items.push_back(std::move(w));
    if (items.empty()) return closeCompletion();
    completionOpen_ = true;
    completionItems_ = std::move(items);
    completionSelected_ = 0;
    completionPrefix_ = prefix.size();
    if (window_)
        window_->showCompletion(completionItems_, 0, static_cast<int>(s) - static_cast<int>(left_),
                                static_cast<int>(caret_.line) - static_cast<int>(top_));
}

void EditorController::acceptCompletion(int index) {
    if (!completionOpen_ || index < 0 || index >= static_cast<int>(completionItems_.size())) return;
    std::string word = completionItems_[static_cast<std::size_t>(index)];
    closeCompletion();
    edit(caret_, caret_, {word.substr(completionPrefix_)});
    if (onCompletionChosen) onCompletionChosen(word);
}

void EditorController::completionChosen(int index) {
    acceptCompletion(index);
    refresh(true);
}

// ---- the window's reports ----

std::size_t EditorController::copyText(char* out, std::size_t capacity) const {
    if (capacity == 0) return 0;
    const std::size_t n = store_.copyJoined(out, capacity - 1);
    out[n] = '\0';
    return n;
}

void EditorController::keyDown(int key, unsigned mods) {
    const bool shift = mods & kModShift, ctrl = mods & kModCtrl;
    if (completionOpen_) {
        int n = static_cast<int>(completionItems_.size());
        switch (key) {
            case vk::Up:
            case vk::Down:
                completionSelected_ = (completionSelected_ + (key == vk::Up ? n - 1 : 1)) % n;
                if (window_)
                    window_->showCompletion(completionItems_, completionSelected_,
                                            static_cast<int>(caret_.col - completionPrefix_) - static_cast<int>(left_),
                                            static_cast<int>(caret_.line) - static_cast<int>(top_));
                return;
            case vk::Return:
            case vk::Tab:
                acceptCompletion(completionSelected_);
                return refresh(true);
            case vk::Escape:
                return closeCompletion();
            case vk::Back:
                break;
            default:
                closeCompletion();
        }
    }
    if (key != vk::Back) closeCompletion();
    caret_ = clamp(caret_);
    anchor_ = clamp(anchor_);
    const std::size_t page = static_cast<std::size_t>(rows());
    const std::size_t last = store_.lineCount() ? store_.lineCount() - 1 : 0;
    Pos c = caret_;
    if (ctrl && key >= '0' && key <= '9') {
        int d = key - '0';
        auto& m = bookmarks_[static_cast<std::size_t>(d)];
        if (shift) {
            m = (m && *m == c.line) ? std::nullopt : std::optional<std::size_t>(c.line);
            if (m && onBookmarkSet) onBookmarkSet(d);
        } else if (m) {
            moveCaret(clamp({*m, 0}), false);
        }
        return refresh(true);
    }
    switch (key) {
        case vk::Left:
            if (hasSelection() && !shift)
                moveCaret(selection().first, false);
            else if (ctrl)
                moveCaret(wordLeft(c), shift);
            else if (c.col > 0)
                moveCaret({c.line, c.col - 1}, shift);
            else if (c.line > 0)
                moveCaret({c.line - 1, width(c.line - 1)}, shift);
            break;
        case vk::Right:
            if (hasSelection() && !shift)
                moveCaret(selection().second, false);
            else if (ctrl)
                moveCaret(wordRight(c), shift);
            else if (c.col < width(c.line))
                moveCaret({c.line, c.col + 1}, shift);
            else if (c.line < last)
                moveCaret({c.line + 1, 0}, shift);
            break;
        case vk::Up:
        case vk::Down:
            if (ctrl) {
                setTop(key == vk::Up ? (top_ ? top_ - 1 : 0) : top_ + 1);
                return refresh(false);
            }
            if (key == vk::Up ? c.line > 0 : c.line < last) {
                std::size_t l = key == vk::Up ? c.line - 1 : c.line + 1;
                moveCaret({l, std::min(desiredCol_, width(l))}, shift, true);
            } else {
                moveCaret(key == vk::Up ? Pos{0, 0} : endOfText(), shift);
            }
            break;
        case vk::Prior:
        case vk::Next: {
            std::size_t l = key == vk::Prior ? (c.line > page ? c.line - page : 0) : std::min(last, c.line + page);
            setTop(key == vk::Prior ? (top_ > page ? top_ - page : 0) : top_ + page);
            moveCaret({l, std::min(desiredCol_, width(l))}, shift, true);
            break;
        }
        case vk::Home:
            if (ctrl) {
                moveCaret({0, 0}, shift);
            } else {
                bool blank = false;
                std::size_t in = store_.lineCount() ? indentOf(c.line, blank) : 0;
                moveCaret({c.line, (c.col != in && !blank) ? in : 0}, shift);  // first the indentation, then 0
            }
            break;
        case vk::End:
            moveCaret(ctrl ? endOfText() : Pos{c.line, width(c.line)}, shift);
            break;
        case vk::Insert:
            if (shift)
                paste();
            else if (ctrl)
                copy();
            else
                overwrite_ = !overwrite_;
            break;
        case vk::Delete:
            if (shift) {
                copy();
                deleteSelection();
            } else {
                deleteForward();
            }
            break;
        case vk::Back:
            backspace();
            if (completionOpen_) updateCompletion();
            break;
        case vk::Return:
            enter();
            break;
        case vk::Tab:
            tab();
            break;
        default:
            if (!ctrl) return;
            switch (key) {
                case 'A':
                    anchor_ = {};
                    caret_ = endOfText();
                    break;
                case 'C': copy(); break;
                case 'X':
                    copy();
                    deleteSelection();
                    break;
                case 'V': paste(); break;
                case 'Z': undo(); break;
                case 'Y': redo(); break;
                default: return;
            }
    }
    refresh(true);
}

void EditorController::charTyped(unsigned char c) {
    if (c < 32 || c == 127) return;  // Enter, Tab, Backspace and Ctrl+letter come as keys
    typeChar(c);
    if (isWordByte(c))
        updateCompletion();
    else
        closeCompletion();
    refresh(true);
}

void EditorController::mouseDown(int col, int row, unsigned mods, int clicks) {
    closeCompletion();
    if (window_ && !window_->hasFocus()) window_->focus();
    long l = static_cast<long>(top_) + row, cl = static_cast<long>(left_) + col;
    Pos p = clamp({static_cast<std::size_t>(std::max(0L, l)), static_cast<std::size_t>(std::max(0L, cl))});
    if (clicks >= 2) {
        selectWordAt(p);
    } else {
        moveCaret(p, mods & kModShift);
        dragging_ = true;
    }
    refresh(true);
}

void EditorController::mouseDrag(int col, int row) {
    if (!dragging_) return;
    long l = static_cast<long>(top_) + row, cl = static_cast<long>(left_) + col;
    moveCaret(clamp({static_cast<std::size_t>(std::max(0L, l)), static_cast<std::size_t>(std::max(0L, cl))}), true);
    refresh(true);
}

void EditorController::wheel(int delta) {
    long lines = -static_cast<long>(delta) * 3 / 120;
    long t = static_cast<long>(top_) + lines;
    setTop(static_cast<std::size_t>(std::max(0L, t)));
    refresh(false);
}

void EditorController::scroll(bool vertical, platform::ScrollAction action, int pos) {
    using A = platform::ScrollAction;
    long cur = static_cast<long>(vertical ? top_ : left_);
    long page = vertical ? rows() : cols();
    long to = cur;
    switch (action) {
        case A::LineUp: to = cur - 1; break;
        case A::LineDown: to = cur + 1; break;
        case A::PageUp: to = cur - page; break;
        case A::PageDown: to = cur + page; break;
        case A::Track: to = pos; break;
        case A::Top: to = 0; break;
        case A::Bottom: to = vertical ? static_cast<long>(store_.lineCount()) : cur + page; break;
    }
    std::size_t v = static_cast<std::size_t>(std::max(0L, to));
    if (vertical)
        setTop(v);
    else
        setLeft(v);
    refresh(false);
}

void EditorController::focusChanged(bool focused) {
    if (!focused) closeCompletion();
    refresh(false);
}

// ---- the view ----

void EditorController::setTop(std::size_t top) {
    std::size_t max = store_.lineCount() ? store_.lineCount() - 1 : 0;
    top = std::min(top, max);
    if (top != top_ && onScrolled) onScrolled(true, static_cast<int>(top));
    top_ = top;
}

void EditorController::setLeft(std::size_t left) {
    left = std::min<std::size_t>(left, std::max(store_.widestLine(), caret_.col) + 1);
    if (left != left_ && onScrolled) onScrolled(false, static_cast<int>(left));
    left_ = left;
}

void EditorController::ensureCaretVisible() {
    Pos c = clamp(caret_);  // a caret beyond the text after a load is shown at its end
    std::size_t r = static_cast<std::size_t>(rows()), w = static_cast<std::size_t>(cols());
    if (c.line < top_)
        setTop(c.line);
    else if (c.line >= top_ + r)
        setTop(c.line - r + 1);
    if (c.col < left_)
        setLeft(c.col > w / 4 ? c.col - w / 4 : 0);
    else if (c.col >= left_ + w)
        setLeft(c.col - w + w / 4 + 1);
}

void EditorController::refresh(bool reveal) {
    if (!window_) return;
    if (reveal) ensureCaretVisible();
    int r = rows(), w = cols();
    int count = static_cast<int>(std::min<std::size_t>(store_.lineCount(), 0x7fffffff));
    platform::ScrollBarState v{std::max(0, count + r - 2), r, static_cast<int>(top_)};
    std::size_t wide = std::max({store_.widestLine(), caret_.col, left_}) + static_cast<std::size_t>(w);
    platform::ScrollBarState h{static_cast<int>(std::min<std::size_t>(wide, 0x7fffffff)), w, static_cast<int>(left_)};
    window_->setScrollBars(v, h);
    long cr = static_cast<long>(caret_.line) - static_cast<long>(top_);
    long cc = static_cast<long>(caret_.col) - static_cast<long>(left_);
    bool shown = cr >= 0 && cr < r && cc >= 0 && cc <= w;
    window_->setCaret(static_cast<int>(std::clamp(cc, -1L, static_cast<long>(w) + 1)),
                      static_cast<int>(std::clamp(cr, -1L, static_cast<long>(r) + 1)), shown);
    window_->invalidate();
}

bool EditorController::longForMargin(std::string_view text) const {
    std::size_t end = text.find_last_not_of(" \t");
    if (end == std::string_view::npos) return false;
    auto margin = static_cast<std::size_t>(settings_.marginColumn);
    // Every byte takes at least a cell, so a long text needs no counting.
    return end + 1 > margin || cellOfByte(text, end + 1) > margin;
}

const EditorController::Checkpoint& EditorController::checkpointFor(std::size_t line, std::string_view text,
                                                                     std::size_t col) {
    // Long lines keep a colouring state every few kilobytes, found lazily as far as the view has
    // gone, so a paint far to the right colours only from the nearest point before it.
    LongLine& ll = longLines_[line % longLines_.size()];
    std::uint64_t key = store_.lineKey(line);
    if (ll.key != key || ll.points.empty()) {
        ll.key = key;
        ll.points.assign(1, Checkpoint{});
    }
    while (ll.points.back().col < col && ll.points.back().state.pos < text.size()) {
        Checkpoint cp = ll.points.back();
        colourer_.colour(text, cp.state, cp.state.pos + kCheckpointStep,
                         [&](std::size_t b, std::size_t e, const Attr&) { cp.col = advanceCells(text, b, e, cp.col); });
        ll.points.push_back(cp);
    }
    auto it = std::upper_bound(ll.points.begin(), ll.points.end(), col,
                               [](std::size_t c, const Checkpoint& p) { return c < p.col; });
    return *(it == ll.points.begin() ? it : it - 1);
}

void EditorController::paintLine(platform::DrawSurface& s, std::size_t line, int row, int ncols, Pos selFrom,
                                 Pos selTo) {
    std::string_view text = store_.line(line);
    const std::size_t left = left_, right = left_ + static_cast<std::size_t>(ncols);
    ColourState st;
    std::size_t col = 0;
    if (text.size() > kLongLine) {
        const Checkpoint& cp = checkpointFor(line, text, left);
        st = cp.state;
        col = cp.col;
    }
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
    std::size_t to = st.pos + (right > col ? right - col : 0);
    colourer_.colour(text, st, to, [&](std::size_t b, std::size_t e, const Attr& a) {
        std::size_t end = advanceCells(text, b, e, col);
        if (end > left) {
            if (!std::memchr(text.data() + b, '\t', e - b)) {
                draw(col, text.substr(b, e - b), a);
            } else {
                blanks.assign(end - col, ' ');  // a run with TABs: drawn as the blanks it shows
                draw(col, blanks, a);
            }
        }
        col = end;
    });
    if (st.pos == text.size() && sb == SIZE_MAX && sa != SIZE_MAX && col >= left && col < right)
        s.fillCells(static_cast<int>(col - left), row, 1, 1, platform::kColorHighlight);
}

void EditorController::paint(platform::DrawSurface& s) {
    const int nrows = rows() + 1, ncols = cols() + 1;  // the partly visible row and column too
    auto [selFrom, selTo] = selection();
    for (int r = 0; r < nrows; ++r) {
        std::size_t line = top_ + static_cast<std::size_t>(r);
        s.fillCells(0, r, ncols, 1, settings_.background);
        bool inText = line < store_.lineCount();
        if (inText) paintLine(s, line, r, ncols, selFrom, selTo);
        if (settings_.rightMargin) {
            long x = static_cast<long>(settings_.marginColumn) - static_cast<long>(left_);
            if (x >= 0 && x <= ncols)
                s.marginMark(static_cast<int>(x), r, inText && longForMargin(store_.line(line)), settings_.marginColor);
        }
    }
}

}  // namespace vantrel::editor
